#ifndef PRM_EXCEPTION_H
#define PRM_EXCEPTION_H

#include "COM_Exception.h"

// Failure of the primitive tessellator: exhausted memory or an impossible sphere plan.
// Code 9999 for both; main catches it as a COM_Exception.
class PRM_Exception : public COM_Exception {
public:
    PRM_Exception(int code, const char* message) : COM_Exception(code, message) {}
    PRM_Exception(const PRM_Exception& other) : COM_Exception(other) {}
    ~PRM_Exception() override {}

    const char* getClassName() const override { return "PRM_Exception"; }
};

#endif
