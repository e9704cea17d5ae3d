#ifndef WRL_TESTSCENE_H
#define WRL_TESTSCENE_H

// Scenes for tests, parsed from VRML97 text.

#include "WRL_Catalogue.h"
#include "WRL_Graph.h"
#include "WRL_Node.h"
#include "WRL_Reader.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

// Parses body (the header line is added) after building the catalogue once. The scene lives
// until the next parse; a body without statements gives no scene (NULL).
inline WRL_Graph* WRL_parseTestScene(const std::string& body)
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

#endif
