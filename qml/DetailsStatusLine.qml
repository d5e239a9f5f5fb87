// DetailsStatusLine: the details screen's feedback line.
import QtQuick

Item {
}
