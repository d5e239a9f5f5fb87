// SteamPage: the Steam page of the settings.
import QtQuick
import Velto

Item {
}
