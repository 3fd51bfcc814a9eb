import QtQuick 2.15

// News categories: rows `itemTitle` and `attributes` (`subItemTitle`, `feed`).
ListModel {
}
