// SearchQueryText: the heading of the on-screen keyboard's text entry.
import QtQuick
import Velto

Item {
}
