// DetailsLogo: the details screen's title logo.
import QtQuick
import Velto

Item {
}
