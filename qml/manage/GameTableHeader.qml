// GameTableHeader: the ten column titles over the Manage table, each as wide as its column of the
// table, side by side from 20 px in. The four sortable titles carry the sort mark when the library is
// sorted by them and ask the window to sort by them when clicked.
import QtQuick
import Velto

Item {
    id: header

    // The ten columns' widths, which add up to the table's width.
    readonly property real table_width: MainWindow.table_width
    readonly property var column_widths: MainWindow.grid_column_widths

    implicitWidth: 32 + header.table_width
    implicitHeight: Math.ceil(title_title.implicitHeight)

    ColumnTitle {
        id: title_title
        objectName: "columnTitle0"
        x: 20
        width: header.column_widths[0]
        text: MainWindow.sort_column === 0 ? "Title " + MainWindow.sort_column_title : "Title"
        sortable: true
        onClicked: MainWindow.sort_column_clicked(0)
    }
    ColumnTitle {
        id: platform_title
        objectName: "columnTitle1"
        x: title_title.x + title_title.width
        width: header.column_widths[1]
        text: "Platform"
    }
    ColumnTitle {
        id: year_title
        objectName: "columnTitle2"
        x: platform_title.x + platform_title.width
        width: header.column_widths[2]
        text: MainWindow.sort_column === 1 ? "Year " + MainWindow.sort_column_title : "Year"
        sortable: true
        onClicked: MainWindow.sort_column_clicked(1)
    }
    ColumnTitle {
        id: developer_title
        objectName: "columnTitle3"
        x: year_title.x + year_title.width
        width: header.column_widths[3]
        text: "Developer"
    }
    ColumnTitle {
        id: publisher_title
        objectName: "columnTitle4"
        x: developer_title.x + developer_title.width
        width: header.column_widths[4]
        text: "Publisher"
    }
    ColumnTitle {
        id: store_title
        objectName: "columnTitle5"
        x: publisher_title.x + publisher_title.width
        width: header.column_widths[5]
        text: "Store"
    }
    ColumnTitle {
        id: installed_title
        objectName: "columnTitle6"
        x: store_title.x + store_title.width
        width: header.column_widths[6]
        text: "Installed"
    }
    ColumnTitle {
        id: play_time_title
        objectName: "columnTitle7"
        x: installed_title.x + installed_title.width
        width: header.column_widths[7]
        text: MainWindow.sort_column === 2 ? "Play time " + MainWindow.sort_column_title : "Play time"
        sortable: true
        onClicked: MainWindow.sort_column_clicked(2)
    }
    ColumnTitle {
        id: last_played_title
        objectName: "columnTitle8"
        x: play_time_title.x + play_time_title.width
        width: header.column_widths[8]
        text: MainWindow.sort_column === 3 ? "Last played " + MainWindow.sort_column_title : "Last played"
        sortable: true
        onClicked: MainWindow.sort_column_clicked(3)
    }
    ColumnTitle {
        id: favorite_title
        objectName: "columnTitle9"
        x: last_played_title.x + last_played_title.width
        width: header.column_widths[9]
        text: "★"
        horizontalAlignment: Text.AlignHCenter
    }
}
