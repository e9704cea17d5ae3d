/*
 * Converts image pixels to RGB and moves them between memory and JPEG files. Reading checks the
 * file, loads it whole and passes the bytes to COM_decodeJpeg with this object as the target.
 * Writing runs from writeJpegFile through encodeJpeg, which converts to RGB where needed, to
 * COM_encodeJpeg and then to disk. The pixel vector may hold fewer bytes than width, height and
 * components call for; conversion and copying then take the rest as zero.
 */
#include "WRL_SFImage.h"

#include "COM_File.h"
#include "COM_Jpeg.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Reads exactly count bytes unless the file ends or fails first.
bool readAll(int fd, unsigned char* data, std::size_t count)
{
    std::size_t done = 0;
    while (done < count) {
        const ssize_t n = ::read(fd, data + done, count - done);
        // A signal can interrupt the read before any byte arrives; that is no failure, so it is
        // tried again.
        if (n < 0 && errno == EINTR)
            continue;
        // Zero means the file ended before count bytes, for instance because it shrank after its
        // size was taken.
        if (n <= 0)
            return false;
        done += std::size_t(n);
    }
    return true;
}

}  // namespace

bool WRL_SFImage::convertToRGB()
{
    if (_components == 3)
        return true;
    std::size_t count = 0;
    if (_components < 1 || _components > 4 || !pixelCount(_width, _height, &count))
        return false;

    const std::size_t c = std::size_t(_components);
    const std::size_t have = _pixel_VEC.size();
    const unsigned char* src = _pixel_VEC.data();
    // Bytes beyond the stored data read as 0, so a short vector is not overrun.
    auto at = [&](std::size_t i) -> unsigned { return i < have ? src[i] : 0u; };

    std::vector<unsigned char> rgb(count * 3);
    unsigned char* out = rgb.data();
    for (std::size_t p = 0; p < count; ++p, out += 3) {
        const std::size_t base = p * c;
        switch (_components) {
        case 1:
            out[0] = out[1] = out[2] = (unsigned char)at(base);
            break;
        case 2: {
            // Two bytes form a word, low byte first, with five bits per channel. Bytes 0xFF and
            // 0x03 give 1023, hence 31, 31 and 0, which times 8 become 248, 248 and 0.
            const unsigned w = at(base) + 256u * at(base + 1);
            out[0] = (unsigned char)((w & 31u) * 8u);
            out[1] = (unsigned char)(((w >> 5) & 31u) * 8u);
            out[2] = (unsigned char)(((w >> 10) & 31u) * 8u);
            break;
        }
        default:  // 4 components: the second byte stands for all three
            out[0] = out[1] = out[2] = (unsigned char)at(base + 1);
            break;
        }
    }
    // The image changes only now, so a failed allocation above leaves it as it was.
    _pixel_VEC.swap(rgb);
    _components = 3;
    return true;
}

// On success the caller owns the buffer and releases it with free. On failure the buffer is null
// and width and height are not written.
bool WRL_SFImage::copyPixels(unsigned char** buffer, int* width, int* height) const
{
    *buffer = nullptr;
    std::size_t count = 0;
    if (_components < 0 || _components > 4 || !pixelCount(_width, _height, &count))
        return false;
    const std::size_t bytes = count * std::size_t(_components);
    // malloc(0) may return null, which would look like a failure, so an image without bytes gets
    // one.
    unsigned char* copy = static_cast<unsigned char*>(std::malloc(bytes ? bytes : 1));
    if (!copy)
        return false;
    const std::size_t have = _pixel_VEC.size() < bytes ? _pixel_VEC.size() : bytes;
    // An empty vector may have a null data pointer, which memcpy must not be given.
    if (have)
        std::memcpy(copy, _pixel_VEC.data(), have);
    if (have < bytes)
        std::memset(copy + have, 0, bytes - have);
    *buffer = copy;
    *width = _width;
    *height = _height;
    return true;
}

bool WRL_SFImage::readJpegFile(const char* path, int mode, int colours, std::string* warning)
{
    if (!path)
        return false;
    // Non-blocking open so that a FIFO or a device cannot stall the run; only regular files pass.
    const int fd = ::open(path, O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0)
        return false;
    // Asking the open descriptor rather than the path guarantees that the file checked is the file
    // read.
    struct stat st;
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_size <= 0 || st.st_size > maxJpegFileBytes) {
        ::close(fd);
        return false;
    }
    const std::size_t length = std::size_t(st.st_size);
    unsigned char* data = static_cast<unsigned char*>(std::malloc(length));
    if (!data) {
        ::close(fd);
        throw std::bad_alloc();
    }
    bool ok = false;
    try {
        if (readAll(fd, data, length))
            ok = COM_decodeJpeg(data, int(length), *this, mode, colours, warning) == 0;
    } catch (...) {
        std::free(data);
        ::close(fd);
        throw;
    }
    std::free(data);
    ::close(fd);
    return ok;
}

// Converts this image in place, so the object may be RGB afterwards even if encoding fails.
bool WRL_SFImage::encodeJpeg(void** block, int* size)
{
    *block = nullptr;
    *size = 0;
    if (_components != 3 && !convertToRGB())
        return false;
    std::size_t count = 0;
    if (!pixelCount(_width, _height, &count) || _pixel_VEC.size() < count * 3)
        return false;
    return COM_encodeJpeg(_pixel_VEC.data(), _width, _height, block, size) == 0;
}

bool WRL_SFImage::writeJpegFile(const char* path)
{
    void* block = nullptr;
    int size = 0;
    if (!path || !encodeJpeg(&block, &size) || !block || size <= 0) {
        // Covers an encoder that set a block and still failed; free accepts null.
        std::free(block);
        return false;
    }
    bool ok = false;
    std::FILE* file = nullptr;
    try {
        file = COM_OpenFile(path, "wb");
    } catch (...) {
        std::free(block);
        throw;
    }
    if (file) {
        const bool written = std::fwrite(block, 1, std::size_t(size), file) == std::size_t(size);
        // fclose flushes buffered data, so a full disk may show only here. It runs even after a
        // short write, so the file is closed either way.
        const bool closed = std::fclose(file) == 0;
        ok = written && closed;
        struct stat st;
        if (!ok && ::stat(path, &st) == 0 && S_ISREG(st.st_mode))
            std::remove(path);  // no half-written image stays behind; devices are left alone
    }
    std::free(block);
    return ok;
}
