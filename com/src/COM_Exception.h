#ifndef COM_EXCEPTION_H
#define COM_EXCEPTION_H

#include <vector>

struct COM_ExceptionTrace {
    char* _text;
    char* _file;
    int _line;
};

// Base exception record: a code, a message and the trace entries added on the way to the throw.
class COM_Exception {
public:
    COM_Exception(int code, const char* message);
    COM_Exception(const COM_Exception& other);
    COM_Exception& operator=(const COM_Exception&) = delete;
    virtual ~COM_Exception();

    virtual const char* getClassName() const;

    void addTrace(const char* file, const char* text, int line);

    int getCode() const { return _code; }
    // The message text, or "" when none was given.
    const char* getMessage() const { return _message_VEC.empty() ? "" : _message_VEC.data(); }
    const std::vector<COM_ExceptionTrace*>& getTrace() const { return _pTrace_VOP; }

    std::vector<char> _message_VEC;
    int _code;
    std::vector<COM_ExceptionTrace*> _pTrace_VOP;
};

#endif
