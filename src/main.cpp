// Velto's program entry.
#include "app/app_main.hpp"

int main(int argc, char** argv) { return velto::app::app_main(argc, argv); }
