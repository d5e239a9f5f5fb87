// MoreArtPage: the More art page of the settings.
import QtQuick
import Velto

Item {
}
