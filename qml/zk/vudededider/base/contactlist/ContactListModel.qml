import QtQuick 2.15

// Groups of the phone book: rows `itemTitle`, `department` (the group as
// stored, empty for the one headed "Untitled"), `contactcount` and
// `attributes` (`dbId`, `dbName`, `dbAvatar`, `dbE164`, `dbNodeid`).
ListModel {
}
