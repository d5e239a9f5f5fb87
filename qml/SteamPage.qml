// SteamPage: the Steam page of the settings.
import QtQuick

Item {
}
