// Keeps the buttons of one row exclusive, styled and sized. One copy per
// row: the file is not a shared library.

var self = null
var clickHandlers = []
var visibleButtons = []
var nonVisibleButtons = []
var direction = Qt.Horizontal
var resizing = false
var checkingOnClick = false

function create(that, options) {
    destroy()
    if (!that) {
        console.log("Error creating ButtonGroup: invalid owner.")
        return
    }
    if (that.checkedButton === undefined) {
        console.log("Error creating ButtonGroup: owner has no 'checkedButton' property.")
        return
    }
    self = that
    direction = options && options.direction !== undefined ? options.direction : Qt.Horizontal
    self.childrenChanged.connect(build)
    self.exclusiveChanged.connect(build)
    self.checkedButtonChanged.connect(checkExclusive)
    self.widthChanged.connect(resizeButtons)
    if (typeof screen !== "undefined" && screen)
        screen.currentOrientationChanged.connect(build)
    build()
}

function destroy() {
    if (!self)
        return
    self.childrenChanged.disconnect(build)
    self.exclusiveChanged.disconnect(build)
    self.checkedButtonChanged.disconnect(checkExclusive)
    self.widthChanged.disconnect(resizeButtons)
    if (typeof screen !== "undefined" && screen)
        screen.currentOrientationChanged.disconnect(build)
    releaseButtons()
    self = null
}

function isButton(item) {
    return item && item.__buttonType !== undefined
}

function hasChecked(item) {
    return item && item.checked !== undefined
}

function releaseButtons() {
    for (var i = 0; i < visibleButtons.length; ++i) {
        visibleButtons[i].visibleChanged.disconnect(build)
        visibleButtons[i].checkedChanged.disconnect(buttonCheckedChanged)
    }
    for (i = 0; i < nonVisibleButtons.length; ++i) {
        nonVisibleButtons[i].visibleChanged.disconnect(build)
        nonVisibleButtons[i].checkedChanged.disconnect(buttonCheckedChanged)
    }
    visibleButtons = []
    nonVisibleButtons = []
}

function build() {
    if (!self)
        return
    releaseButtons()

    var items = self.children
    var styleComponent = self.platformStyle || self.style
    for (var i = 0; i < items.length; ++i) {
        var item = items[i]
        if (!hasChecked(item))
            continue
        if (isButton(item) && styleComponent) {
            if (styleComponent.status !== undefined && styleComponent.status !== Component.Ready) {
                console.log("Error loading style:", styleComponent.errorString())
                return
            }
            var style = styleComponent.createObject(item)
            if (style)
                item.platformStyle = style
        }
        item.visibleChanged.connect(build)
        item.checkedChanged.connect(buttonCheckedChanged)
        if (item.visible)
            visibleButtons.push(item)
        else
            nonVisibleButtons.push(item)
    }

    if (self.exclusive) {
        checkingOnClick = true
        var all = visibleButtons.concat(nonVisibleButtons)
        var keep = null
        for (i = 0; i < all.length; ++i)
            all[i].checkable = true
        if (self.checkedButton && all.indexOf(self.checkedButton) >= 0)
            keep = self.checkedButton
        for (i = 0; !keep && i < items.length; ++i)
            if (all.indexOf(items[i]) >= 0 && items[i].checked)
                keep = items[i]
        if (!keep && all.length > 0)
            keep = firstIn(items, all)
        for (i = 0; i < all.length; ++i)
            all[i].checked = all[i] === keep
        self.checkedButton = keep
        checkingOnClick = false
    }

    setPositions()
    resizeButtons()
}

function firstIn(items, all) {
    for (var i = 0; i < items.length; ++i)
        if (all.indexOf(items[i]) >= 0)
            return items[i]
    return null
}

function setPositions() {
    var n = visibleButtons.length
    for (var i = 0; i < n; ++i) {
        var b = visibleButtons[i]
        if (!isButton(b) || !b.platformStyle || b.platformStyle.position === undefined)
            continue
        if (n === 1)
            b.platformStyle.position = ""
        else if (i === 0)
            b.platformStyle.position = direction === Qt.Horizontal ? "horizontal-left" : "vertical-top"
        else if (i === n - 1)
            b.platformStyle.position = direction === Qt.Horizontal ? "horizontal-right" : "vertical-bottom"
        else
            b.platformStyle.position = direction === Qt.Horizontal ? "horizontal-center" : "vertical-center"
    }
}

function resizeButtons() {
    if (!self || resizing)
        return
    var n = visibleButtons.length
    if (n === 0 || direction !== Qt.Horizontal)
        return
    resizing = true
    var rowWidth = Math.floor(self.width)
    var r = rowWidth % n
    var each = Math.min(122, (rowWidth - r) / n)
    for (var i = 0; i < n; ++i)
        visibleButtons[i].width = each + (i < r ? 1 : 0)
    resizing = false
}

function buttonCheckedChanged() {
    if (!self || !self.exclusive || checkingOnClick)
        return
    checkingOnClick = true
    var all = visibleButtons.concat(nonVisibleButtons)
    var newlyChecked = null
    for (var i = 0; i < all.length; ++i)
        if (all[i].checked && all[i] !== self.checkedButton)
            newlyChecked = all[i]
    if (newlyChecked) {
        if (self.checkedButton)
            self.checkedButton.checked = false
        self.checkedButton = newlyChecked
    } else if (self.checkedButton && !self.checkedButton.checked) {
        // The checked button cannot be unchecked by hand in an exclusive row.
        self.checkedButton.checked = true
    }
    checkingOnClick = false
}

function checkExclusive() {
    if (!self || !self.exclusive || checkingOnClick)
        return
    checkingOnClick = true
    var all = visibleButtons.concat(nonVisibleButtons)
    for (var i = 0; i < all.length; ++i)
        all[i].checked = all[i] === self.checkedButton
    checkingOnClick = false
}
