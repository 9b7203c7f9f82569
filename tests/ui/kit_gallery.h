#pragma once

class QWidget;

namespace uitest {

// A page made of the kit: texts of every role, buttons in their states,
// containers, a card, the dashed divider, the tab indicator and the loading
// skeleton, in the theme and direction in force.
QWidget* buildKitGallery();

}  // namespace uitest
