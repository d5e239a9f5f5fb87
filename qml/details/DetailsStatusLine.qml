// DetailsStatusLine: the details screen's feedback line.
import QtQuick
import Velto

Item {
}
