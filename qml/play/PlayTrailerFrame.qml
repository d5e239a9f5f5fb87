// PlayTrailerFrame: the trailer frame that takes the background art's place while a trailer plays.
import QtQuick
import Velto

Item {
}
