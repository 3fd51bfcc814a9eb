import QtQuick 2.15
import Qt.labs.folderlistmodel 2.15

// The folder-list model of "Qt.labs.Mx": Qt's own, under the name the
// desktop components use.
FolderListModel {
}
