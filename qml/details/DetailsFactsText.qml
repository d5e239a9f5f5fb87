// DetailsFactsText: the details screen's lines of facts.
import QtQuick
import Velto

Item {
}
