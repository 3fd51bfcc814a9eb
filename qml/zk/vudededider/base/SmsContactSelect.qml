import QtQuick 2.15

// The hint field that takes digits only.
ContactSelect {
    __validator: RegularExpressionValidator { regularExpression: /^[0-9]*$/ }
}
