// How the wizard is drawn: the frame style and the version of each kind of element (skinned,
// themed or native), as the install description's UIConfiguration element gives them.
#pragma once

#include <cstdint>

struct UIConfiguration {
    static constexpr int32_t kFrameless = 1;

    // kFrameless, or 0.
    int32_t dialogsStyle = 0;
    int32_t dialogButtonsVersion = 0;
    int32_t linkButtonsVersion = 0;
    int32_t checkBoxVersion = 0;
    int32_t progressBarVersion = 0;
    int32_t radioButtonVersion = 0;
    int32_t directoryFieldVersion = 0;
};
