#ifndef CLN_TESTSCENE_H
#define CLN_TESTSCENE_H

// Scenes for the scene-pass tests, parsed from VRML97 text.

#include "WRL_Catalogue.h"
#include "WRL_Graph.h"
#include "WRL_Node.h"
#include "WRL_Reader.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

// Parses body (the header line is added). The scene lives until the next parse.
inline WRL_Graph* CLN_parseTestScene(const std::string& body)
{
    static const bool built = (WRL_createBuiltInNodeDefinitions(), true);
    (void)built;
    const std::string text = "#VRML V2.0 utf8\n" + body;
    FILE* in = fmemopen(const_cast<char*>(text.data()), text.size(), "r");
    const int result = WRL_readScene(in);
    std::fclose(in);
    EXPECT_EQ(result, e_readAccepted) << body;
    return yyroot;
}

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
