// FoundProgramRow: one row of the list of programs a folder scan found.
import QtQuick
import Velto

Item {
}
