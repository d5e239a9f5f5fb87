// ScrollingArea: a flickable box for content taller or wider than the box. It scrolls by the wheel,
// drag and its bars, and by as little as it takes to show the item that gets the keyboard focus
// inside it (by Tab, a click or the program), with the caption over it where its user asks, or the
// item its user names as `shown_item` (the row under a cursor that the program moves). Content that
// fits takes no press and no wheel.
import QtQuick
import QtQuick.Controls
import Velto

Flickable {
    id: area

    // The item to keep in view, or null.
    property Item shown_item: null
    // Room left between a shown item and the box's edge.
    property real reveal_margin: 8
    // The item whose children are the rows: the focused item's row is what comes into view.
    property Item rows: area.contentItem
    readonly property Item focused_item: area.Window.activeFocusItem
    // The width that the vertical bar takes at the right edge while it shows: content as wide as the
    // box less this keeps clear of it.
    readonly property real bar_room: area.contentHeight > area.height ? verticalBar.width : 0

    // Whether a row that the focus reaches comes into view with the caption over it: the row before
    // it, when that is a static text.
    property bool captions_above: false

    // Scrolls as little as it takes to show `target` (clipped to the box where it is larger), and
    // the top of `lead` above it, if given.
    function reveal(target: Item, lead: Item) {
        if (!target || !target.visible) return
        const shown = target.mapToItem(area.contentItem, 0, 0, target.width, target.height)
        const top = lead && lead.visible ? Math.min(lead.mapToItem(area.contentItem, 0, 0).y, shown.y) : shown.y
        const box = Qt.rect(shown.x, top, shown.width, shown.y + shown.height - top)
        const margin = area.reveal_margin
        const lowest = Math.max(0, area.contentHeight - area.height)
        if (box.y - margin < area.contentY)
            area.contentY = Math.max(0, box.y - margin)
        else if (box.y + box.height + margin > area.contentY + area.height)
            area.contentY = Math.min(lowest, Math.max(box.y - margin, box.y + box.height + margin - area.height))
        const rightmost = Math.max(0, area.contentWidth - area.width)
        if (box.x - margin < area.contentX)
            area.contentX = Math.max(0, box.x - margin)
        else if (box.x + box.width + margin > area.contentX + area.width)
            area.contentX = Math.min(rightmost, Math.max(box.x - margin, box.x + box.width + margin - area.width))
    }
    // The caption over a focused row, when the area shows them together.
    function caption_of(row: Item): Item {
        if (!area.captions_above || !row || row.parent !== area.rows) return null
        const siblings = area.rows.children
        for (let i = 1; i < siblings.length; ++i)
            if (siblings[i] === row) return siblings[i - 1].Accessible.role === Accessible.StaticText ? siblings[i - 1] : null
        return null
    }
    // The row of `item` among `rows`' children, or the item itself; null when it is not inside.
    function row_of(item: Item): Item {
        for (let it = item; it; it = it.parent) {
            if (it.parent === area.rows) return it
            if (it === area.contentItem) return item
        }
        return null
    }

    function reveal_focused_row() {
        const row = area.row_of(area.focused_item)
        area.reveal(row, area.caption_of(row))
    }

    clip: true
    boundsBehavior: Flickable.StopAtBounds
    interactive: area.contentHeight > area.height || area.contentWidth > area.width
    ScrollBar.vertical: ScrollBar {
        id: verticalBar
        policy: area.contentHeight > area.height ? ScrollBar.AlwaysOn : ScrollBar.AlwaysOff
    }

    function reveal_again() {
        if (area.shown_item) area.reveal(area.shown_item, null)
        else area.reveal_focused_row()
    }

    onShown_itemChanged: area.reveal(area.shown_item, null)
    onFocused_itemChanged: area.reveal_focused_row()
    // A hidden item cannot be shown: what changed while the area was hidden (a screen closed and
    // opened again on another item) comes into view when the area shows again.
    onVisibleChanged: {
        if (!area.visible) return
        area.reveal_again()
        revealLater.restart()
    }
    // A resize of the box, or content laid out again (a page still arranging its rows when the
    // cursor moved onto one), moves what is shown: it comes into view again, and once more when the
    // rest of the layout has followed, as the rows below a grown one may move only after the content
    // has been told its new height.
    onHeightChanged: {
        area.reveal_again()
        revealLater.restart()
    }
    onContentHeightChanged: {
        area.reveal_again()
        revealLater.restart()
    }

    Timer {
        id: revealLater
        interval: 0
        onTriggered: area.reveal_again()
    }
}
