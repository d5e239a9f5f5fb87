// DownloadsPage: the Downloads page of the settings.
import QtQuick
import Velto

Item {
}
