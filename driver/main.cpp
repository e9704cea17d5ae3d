/*
 * Runs the converter and turns the exceptions caught here into a reported error that ends the
 * process.
 */
#include "COM_Exception.h"
#include "KZF_CommandLine.h"
#include "KZF_Settings.h"

#include <new>
#include <string>

int main(int argc, char** argv)
{
    try {
        return KZF_Main(argc, argv);
    } catch (const COM_Exception& e) {
        const std::string message = std::string(e.getClassName()) + ": " + e.getMessage();
        KZF_Error(message.c_str(), KZF_ERROR_CODE, true);
    } catch (const std::bad_alloc&) {
        KZF_Error("Out of memory.", KZF_ERROR_CODE, true);
    }
    // Follows the handlers, where exitNow makes KZF_Error exit instead of returning.
    return KZF_ERROR_CODE;
}
