// OtherStoresPage: the Other stores page of the settings.
import QtQuick
import Velto

Item {
}
