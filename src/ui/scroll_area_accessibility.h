#pragma once

// The accessible interface of the program's scroll areas.
//
// A scroll area's accessible children are its viewport and, while they are
// shown, its scroll bars' containers and its corner widget, so their number
// changes whenever a scroll bar shows or hides, as it does with every page
// that hides or shows the scroll area. A screen reader asks for the count and
// then, in later calls, for each child by its index, walking each child's
// subtree before asking for the next. Qt 6.4's own interface takes the child
// at the index asked for without checking it against the children there are
// now: an index past them reads beyond the list and hands that memory to
// Qt as an object, and the program dies in QAccessibleCache::idForObject. This
// interface shows the same children and answers no child for such an index.
// Installed once at the start (and by tools that show the program's screens
// to a reader), before any interface of a scroll area is made; list views,
// text edits and the other scroll areas with an interface of their own keep
// theirs.
namespace ui {

void installScrollAreaAccessibility();

}  // namespace ui
