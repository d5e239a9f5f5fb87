// DetailsNewsLine: the details screen's latest-news line.
import QtQuick
import Velto

Item {
}
