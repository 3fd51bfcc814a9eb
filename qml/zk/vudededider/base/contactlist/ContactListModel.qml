import QtQuick 2.15

// Groups of the phone book: rows `itemTitle`, `contactcount` and
// `attributes` (`dbId`, `dbName`, `dbAvatar`, `dbE164`, `dbNodeid`).
ListModel {
}
