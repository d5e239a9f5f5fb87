// DetailsActionButton: one button of the details screen's action row.
import QtQuick
import Velto

Item {
}
