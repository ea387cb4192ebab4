.pragma library

// The shelf's faces, text sizes and the light/dark label colours. Chinese is always drawn
// from the SC families so it never takes Japanese glyph shapes.
var sans = "Noto Sans CJK SC"
var serif = "Noto Serif CJK SC"
var body = 17
var headline = 17
var title3 = 20
var subheadline = 15
var footnote = 13
var caption = 12
var caption2 = 11

function primary(dark) { return dark ? "#ffffff" : "#000000" }
function secondary(dark) { return dark ? Qt.rgba(0.92, 0.92, 0.96, 0.6) : Qt.rgba(0.24, 0.24, 0.26, 0.6) }
function tertiary(dark) { return dark ? Qt.rgba(0.92, 0.92, 0.96, 0.3) : Qt.rgba(0.24, 0.24, 0.26, 0.3) }
function tertiaryFill(dark) { return dark ? Qt.rgba(0.46, 0.46, 0.50, 0.24) : Qt.rgba(0.46, 0.46, 0.50, 0.12) }
