/*
 * Implements an exception record that owns its trace: each entry and both its strings are heap
 * copies, released by the destructor. Copying the exception duplicates the whole trace, so the
 * copy and its source can be destroyed independently.
 */
#include "COM_Exception.h"

#include <cstdlib>
#include <cstring>

namespace {
char* duplicate(const char* s)
{
    return strdup(s != nullptr ? s : "");
}
}

COM_Exception::COM_Exception(int code, const char* message) : _code(code)
{
    // The terminating zero is stored too, so getMessage can return the vector's data as a C
    // string.
    if (message != nullptr) _message_VEC.assign(message, message + std::strlen(message) + 1);
    _pTrace_VOP.reserve(4);
}

COM_Exception::COM_Exception(const COM_Exception& other)
    : _message_VEC(other._message_VEC), _code(other._code)
{
    _pTrace_VOP.reserve(other._pTrace_VOP.size() > 4 ? other._pTrace_VOP.size() : 4);
    for (const COM_ExceptionTrace* t : other._pTrace_VOP)
        _pTrace_VOP.push_back(new COM_ExceptionTrace{duplicate(t->_text), duplicate(t->_file), t->_line});
}

COM_Exception::~COM_Exception()
{
    for (COM_ExceptionTrace* t : _pTrace_VOP) {
        std::free(t->_text);
        std::free(t->_file);
        delete t;
    }
}

const char* COM_Exception::getClassName() const
{
    return "COM_Exception";
}

void COM_Exception::addTrace(const char* file, const char* text, int line)
{
    _pTrace_VOP.push_back(new COM_ExceptionTrace{duplicate(text), duplicate(file), line});
}
