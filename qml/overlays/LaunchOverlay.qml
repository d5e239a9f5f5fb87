// LaunchOverlay: the full-window overlay shown while a game starts.
import QtQuick
import Velto

Item {
}
