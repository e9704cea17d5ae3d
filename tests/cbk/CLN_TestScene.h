#ifndef CLN_TESTSCENE_H
#define CLN_TESTSCENE_H

// Helpers of the scene-pass tests.

#include "../wrl/WRL_TestScene.h"

#include <cstdio>
#include <string>
#include <vector>

// The values as text, "%g" each, separated by blanks.
template <class T>
std::string CLN_listText(const std::vector<T>& values)
{
    std::string text;
    for (const T& v : values) {
        char number[32];
        std::snprintf(number, sizeof(number), "%g", static_cast<double>(v));
        text += (text.empty() ? "" : " ") + std::string(number);
    }
    return text;
}

#endif
