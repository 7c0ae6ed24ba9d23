#pragma once

#include <QString>

#include <string_view>

// The attributes the promotional panel keeps of a page's element, and the values it accepts
// for them. Every value is checked against what its attribute may hold and bounded in size:
// a number is clamped, a colour or a keyword must look like one, a style keeps only plain
// declarations of a few properties, and an address may name only a file of the page's own
// folder (an image) or, for a link, also a web page or an anchor of the page. Whatever is
// not accepted is left out. Pure; any thread.
namespace PanelPageAttributes {

// The value to write for attribute `name` (lower case) of element `element` (lower case),
// or a null string when the attribute is left out. `value` is the attribute's text with its
// character references already decoded.
QString accepted(std::string_view element, std::string_view name, const QString& value);

// A page-relative address that stays inside the page's folder: no scheme, no host, no
// absolute path, no ".." step, no backslash.
bool isFolderRelative(const QString& address);

} // namespace PanelPageAttributes
