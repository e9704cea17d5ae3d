/*
 * Converts between JPEG data in memory and RGB pixels stored bottom row first, using libjpeg. The
 * two public functions set up the error manager, the setjmp point and the library object, then
 * hand over to the row functions. Compressed bytes pass through a 4096-byte window, which the
 * source manager refills from the caller's block and the destination manager empties into a
 * growing heap block. A fatal library error jumps back to the public function, which destroys the
 * library object and then returns 1, or throws std::bad_alloc when memory ran out.
 */
#include "COM_Jpeg.h"

#include "WRL_SFImage.h"

#include <climits>
#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>

#include <jpeglib.h>
#include <jerror.h>

// Everything the library calls back into runs between a setjmp and a possible longjmp, so the
// functions below hold no objects with destructors.

namespace {

const int k_windowBytes = 4096;

// Source manager reading from the caller's memory block.
struct COM_JpegMemorySource {
    // The library keeps a pointer to pub, and the callbacks cast it back to the whole record, so
    // pub must stay the first member. The same holds for the two records below.
    jpeg_source_mgr pub;
    const unsigned char* data;  // not owned
    int length;
    int position;  // bytes already handed to the library
    JOCTET* buffer;
    bool startOfFile;
};

// Destination manager appending to a heap block that grows as the library fills its window.
struct COM_JpegMemoryDestination {
    jpeg_destination_mgr pub;
    void** callerBlock;  // receives the block's address after every growth
    unsigned char* block;
    int* callerSize;  // receives the running byte count
    // Both the allocated and the filled size, as the block grows by exactly what is appended.
    int blockBytes;
    JOCTET* buffer;
};

// The standard error manager followed by the point that COM_jpegErrorExit returns to and the
// text of the first warning.
struct COM_JpegErrorManager {
    jpeg_error_mgr pub;
    std::jmp_buf recovery;
    char warning[JMSG_LENGTH_MAX];
};

// Library messages are never shown here; the first warning is kept for the caller.
void COM_jpegDiscardMessage(j_common_ptr) {}

void COM_jpegKeepFirstWarning(j_common_ptr cinfo, int level)
{
    if (level >= 0)
        return;  // trace messages
    COM_JpegErrorManager* errors = reinterpret_cast<COM_JpegErrorManager*>(cinfo->err);
    // Each warning is counted, but only the first is formatted, so later ones cannot overwrite its
    // text.
    if (errors->pub.num_warnings++ == 0)
        (*errors->pub.format_message)(cinfo, errors->warning);
}

void COM_jpegErrorExit(j_common_ptr cinfo)
{
    (*cinfo->err->output_message)(cinfo);
    // The library does not expect error_exit to return. The jump makes setjmp in the public
    // function return 1 and runs no destructors on the way.
    std::longjmp(reinterpret_cast<COM_JpegErrorManager*>(cinfo->err)->recovery, 1);
}

jpeg_error_mgr* COM_jpegErrors(COM_JpegErrorManager* errors)
{
    jpeg_std_error(&errors->pub);
    errors->pub.error_exit = COM_jpegErrorExit;
    errors->pub.output_message = COM_jpegDiscardMessage;
    errors->pub.emit_message = COM_jpegKeepFirstWarning;
    // Stays empty unless a warning arrives, which is how the caller learns that there was none.
    errors->warning[0] = '\0';
    return &errors->pub;
}

void COM_jpegInitSource(j_decompress_ptr cinfo)
{
    reinterpret_cast<COM_JpegMemorySource*>(cinfo->src)->startOfFile = true;
}

boolean COM_jpegFillInputBuffer(j_decompress_ptr cinfo)
{
    COM_JpegMemorySource* src = reinterpret_cast<COM_JpegMemorySource*>(cinfo->src);
    const int remaining = src->length - src->position;
    // A block of 10000 bytes is handed over as windows of 4096, 4096 and 1808 bytes.
    int n = remaining < k_windowBytes ? remaining : k_windowBytes;
    if (n <= 0) {
        // The flag is still set only if no window was delivered before, so an empty block is a
        // fatal error while a stream that breaks off later only gets a warning.
        if (src->startOfFile)
            ERREXIT(cinfo, JERR_INPUT_EMPTY);
        // A stream that ends early is closed with an end-of-image marker.
        WARNMS(cinfo, JWRN_JPEG_EOF);
        src->buffer[0] = JOCTET(0xFF);
        src->buffer[1] = JOCTET(JPEG_EOI);
        n = 2;
    } else {
        std::memcpy(src->buffer, src->data + src->position, std::size_t(n));
        src->position += n;
    }
    src->pub.next_input_byte = src->buffer;
    src->pub.bytes_in_buffer = std::size_t(n);
    src->startOfFile = false;
    return TRUE;
}

void COM_jpegSkipInputData(j_decompress_ptr cinfo, long count)
{
    if (count < 1)
        return;
    jpeg_source_mgr* src = cinfo->src;
    // With 100 bytes in the window, a skip of 5000 drops those 100, refills, drops 4096, refills
    // and steps over the last 804. Past the end of the data each refill still yields two bytes, so
    // the loop ends.
    while (count > long(src->bytes_in_buffer)) {
        count -= long(src->bytes_in_buffer);
        (void)(*src->fill_input_buffer)(cinfo);
    }
    src->next_input_byte += count;
    src->bytes_in_buffer -= std::size_t(count);
}

void COM_jpegTermSource(j_decompress_ptr) {}

void COM_jpegSetMemorySource(j_decompress_ptr cinfo, const unsigned char* data, int length)
{
    if (!cinfo->src) {
        // Permanent pool: a decompressor reused for several images keeps one record.
        COM_JpegMemorySource* fresh = static_cast<COM_JpegMemorySource*>(
            (*cinfo->mem->alloc_small)(reinterpret_cast<j_common_ptr>(cinfo), JPOOL_PERMANENT,
                                       sizeof(COM_JpegMemorySource)));
        fresh->buffer = static_cast<JOCTET*>((*cinfo->mem->alloc_small)(
            reinterpret_cast<j_common_ptr>(cinfo), JPOOL_PERMANENT, k_windowBytes * sizeof(JOCTET)));
        cinfo->src = &fresh->pub;
    }
    COM_JpegMemorySource* src = reinterpret_cast<COM_JpegMemorySource*>(cinfo->src);
    src->pub.init_source = COM_jpegInitSource;
    src->pub.fill_input_buffer = COM_jpegFillInputBuffer;
    src->pub.skip_input_data = COM_jpegSkipInputData;
    src->pub.resync_to_restart = jpeg_resync_to_restart;
    src->pub.term_source = COM_jpegTermSource;
    src->data = data;
    // Null data or a negative length becomes an empty source, which the first refill reports as an
    // error.
    src->length = data && length > 0 ? length : 0;
    src->position = 0;
    src->startOfFile = true;
    src->pub.next_input_byte = nullptr;
    // An empty window makes the library call the refill function at its first read.
    src->pub.bytes_in_buffer = 0;
}

void COM_jpegInitDestination(j_compress_ptr cinfo)
{
    COM_JpegMemoryDestination* dest = reinterpret_cast<COM_JpegMemoryDestination*>(cinfo->dest);
    // The image pool is released at the end of each image, so the window is allocated anew
    // whenever compression starts.
    dest->buffer = static_cast<JOCTET*>((*cinfo->mem->alloc_small)(
        reinterpret_cast<j_common_ptr>(cinfo), JPOOL_IMAGE, k_windowBytes * sizeof(JOCTET)));
    dest->pub.next_output_byte = dest->buffer;
    dest->pub.free_in_buffer = k_windowBytes;
}

// Appends count bytes of the window to the block, growing it by exactly that much.
void COM_jpegAppend(j_compress_ptr cinfo, int count)
{
    COM_JpegMemoryDestination* dest = reinterpret_cast<COM_JpegMemoryDestination*>(cinfo->dest);
    // Tested before the addition, which could otherwise overflow int.
    if (dest->blockBytes > INT_MAX - count)
        ERREXIT(cinfo, JERR_FILE_WRITE);
    const int bytes = dest->blockBytes + count;
    void* grown = dest->block ? COM_jpegRealloc(dest->block, bytes) : COM_jpegMalloc(bytes);
    // If growing fails, dest->block still holds the old block, and the error path in
    // COM_encodeJpeg frees it.
    if (!grown)
        ERREXIT1(cinfo, JERR_OUT_OF_MEMORY, 0);
    // Stored at once because realloc may have moved the block, leaving the old address invalid.
    dest->block = static_cast<unsigned char*>(grown);
    *dest->callerBlock = grown;
    std::memcpy(dest->block + dest->blockBytes, dest->buffer, std::size_t(count));
    dest->blockBytes = bytes;
    *dest->callerSize += count;
}

boolean COM_jpegEmptyOutputBuffer(j_compress_ptr cinfo)
{
    // The library calls this when the window is full, so all of it is appended and the window
    // starts over.
    COM_jpegAppend(cinfo, k_windowBytes);
    cinfo->dest->next_output_byte = reinterpret_cast<COM_JpegMemoryDestination*>(cinfo->dest)->buffer;
    cinfo->dest->free_in_buffer = k_windowBytes;
    return TRUE;
}

void COM_jpegTermDestination(j_compress_ptr cinfo)
{
    // The last window is usually part full: with 3000 bytes free, 1096 are still to be appended.
    const int pending = k_windowBytes - int(cinfo->dest->free_in_buffer);
    if (pending > 0)
        COM_jpegAppend(cinfo, pending);
}

void COM_jpegSetMemoryDestination(j_compress_ptr cinfo, void** block, int* size)
{
    if (!cinfo->dest) {
        cinfo->dest = static_cast<jpeg_destination_mgr*>(
            (*cinfo->mem->alloc_small)(reinterpret_cast<j_common_ptr>(cinfo), JPOOL_PERMANENT,
                                       sizeof(COM_JpegMemoryDestination)));
    }
    COM_JpegMemoryDestination* dest = reinterpret_cast<COM_JpegMemoryDestination*>(cinfo->dest);
    dest->pub.init_destination = COM_jpegInitDestination;
    dest->pub.empty_output_buffer = COM_jpegEmptyOutputBuffer;
    dest->pub.term_destination = COM_jpegTermDestination;
    dest->callerBlock = block;
    dest->callerSize = size;
    *size = 0;
    // Pool memory is not zeroed, and the error path in COM_encodeJpeg frees this pointer, so it
    // must be null before compression can fail.
    dest->block = nullptr;
    dest->blockBytes = 0;
    dest->buffer = nullptr;
}

// Decoding after the decompressor exists; 0 on success, 1 on failure. Library errors leave
// through the error exit instead of returning.
int COM_jpegDecodeRows(j_decompress_ptr cinfo, const unsigned char* data, int length, WRL_SFImage& image,
                       int mode, int colours)
{
    COM_jpegSetMemorySource(cinfo, data, length);
    jpeg_read_header(cinfo, TRUE);
    // Checked on the header's sizes, before decompression allocates its working memory. JPEG
    // stores each side in 16 bits, so the product is at most 65535 x 65535 = 4294836225 and fits
    // even a 32-bit size_t.
    if (std::size_t(cinfo->image_width) * std::size_t(cinfo->image_height) > WRL_SFImage::maxPixels)
        return 1;
    if (mode == 8) {
        // These settings belong between the two calls: jpeg_read_header fills in defaults that
        // would overwrite them, and jpeg_start_decompress acts on them.
        cinfo->quantize_colors = TRUE;
        cinfo->desired_number_of_colors = colours;
        cinfo->do_fancy_upsampling = FALSE;
        cinfo->dct_method = JDCT_IFAST;
    }
    jpeg_start_decompress(cinfo);
    const JDIMENSION width = cinfo->output_width;
    const int components = cinfo->output_components;
    // Taken from the image pool, so the row is released with the decompressor even when an error
    // jumps out of this function.
    JSAMPARRAY row = (*cinfo->mem->alloc_sarray)(reinterpret_cast<j_common_ptr>(cinfo), JPOOL_IMAGE,
                                                 width * JDIMENSION(components), 1);
    if (mode == 8)
        return 1;
    if (width > JDIMENSION(INT_MAX) || cinfo->output_height > JDIMENSION(INT_MAX) ||
        !image.setSize(int(width), int(cinfo->output_height), 3))
        return 1;

    unsigned char red[256], green[256], blue[256];
    // One-component rows go through lookup tables that start as the identity, so a grey sample of
    // 100 becomes the pixel 100, 100, 100.
    if (components == 1) {
        for (int i = 0; i < 256; ++i)
            red[i] = green[i] = blue[i] = (unsigned char)i;
        if (cinfo->colormap) {
            const int n = cinfo->actual_number_of_colors < 256 ? cinfo->actual_number_of_colors : 256;
            const bool rgbMap = cinfo->out_color_components >= 3;
            for (int i = 0; i < n; ++i) {
                red[i] = cinfo->colormap[0][i];
                green[i] = cinfo->colormap[rgbMap ? 1 : 0][i];
                blue[i] = cinfo->colormap[rgbMap ? 2 : 0][i];
            }
        }
    }

    const std::size_t rowBytes = std::size_t(width) * 3;
    const JDIMENSION height = cinfo->output_height;
    while (cinfo->output_scanline < height) {
        // Read before jpeg_read_scanlines, which advances output_scanline.
        const JDIMENSION r = cinfo->output_scanline;
        // Leaving without jpeg_finish_decompress is allowed here because COM_decodeJpeg destroys
        // the decompressor in any case.
        if (jpeg_read_scanlines(cinfo, row, 1) != 1)
            return 1;
        const JSAMPLE* in = row[0];
        // Flips the image: with a height of 3, scanline 0 goes to stored row 2 and scanline 2 to
        // stored row 0.
        unsigned char* out = image._pixel_VEC.data() + std::size_t(height - 1 - r) * rowBytes;
        if (components == 1) {
            for (JDIMENSION j = 0; j < width; ++j, out += 3) {
                out[0] = red[in[j]];
                out[1] = green[in[j]];
                out[2] = blue[in[j]];
            }
        } else if (components == 3) {
            std::memcpy(out, in, rowBytes);
        } else {
            for (JDIMENSION j = 0; j < width; ++j, out += 3)
                out[0] = out[1] = out[2] = in[j];
        }
    }
    jpeg_finish_decompress(cinfo);
    return 0;
}

// Encoding after the compressor exists. Library errors leave through the error exit.
void COM_jpegEncodeRows(j_compress_ptr cinfo, const unsigned char* rgb, int width, int height, void** block,
                        int* size)
{
    // Must be set before jpeg_set_defaults, which picks its defaults from the input colour space.
    cinfo->in_color_space = JCS_RGB;
    jpeg_set_defaults(cinfo);
    cinfo->image_width = JDIMENSION(width);
    cinfo->image_height = JDIMENSION(height);
    cinfo->input_components = 3;
    cinfo->num_components = 3;
    // Builds Huffman tables fitted to this image, which shrinks the output but costs an extra pass
    // over the buffered coefficients.
    cinfo->optimize_coding = TRUE;
    cinfo->smoothing_factor = 40;
    // Quality 60 scales the library's standard quantisation tables to 200 - 2 x 60 = 80 percent.
    jpeg_set_quality(cinfo, 60, FALSE);
    jpeg_default_colorspace(cinfo);
    COM_jpegSetMemoryDestination(cinfo, block, size);
    jpeg_start_compress(cinfo, TRUE);
    // Reached only with sizes the library accepted: 1 to 65500 each.
    const std::size_t rowBytes = std::size_t(width) * 3;
    JSAMPARRAY row = (*cinfo->mem->alloc_sarray)(reinterpret_cast<j_common_ptr>(cinfo), JPOOL_IMAGE,
                                                 JDIMENSION(rowBytes), 1);
    // The JPEG's top row is the last stored row.
    for (int k = height - 1; k >= 0; --k) {
        // jpeg_write_scanlines takes rows that are not const, so each source row is copied into a
        // scratch row first.
        std::memcpy(row[0], rgb + rowBytes * std::size_t(k), rowBytes);
        jpeg_write_scanlines(cinfo, row, 1);
    }
    jpeg_finish_compress(cinfo);
}

}  // namespace

void* COM_jpegMalloc(int bytes)
{
    return bytes > 0 ? std::malloc(std::size_t(bytes)) : nullptr;
}

// For a size of zero or less the old block is left allocated and still belongs to the caller.
void* COM_jpegRealloc(void* pointer, int bytes)
{
    return bytes > 0 ? std::realloc(pointer, std::size_t(bytes)) : nullptr;
}

int COM_decodeJpeg(const unsigned char* data, int length, WRL_SFImage& image, int mode, int colours,
                   std::string* warning)
{
    jpeg_decompress_struct cinfo;
    COM_JpegErrorManager errors;
    // Zeroed so that jpeg_destroy_decompress finds nothing to free if creation itself fails. The
    // error manager is attached before creation, which can already report errors.
    std::memset(&cinfo, 0, sizeof cinfo);
    cinfo.err = COM_jpegErrors(&errors);
    // A local changed after setjmp has an indeterminate value after longjmp unless it is volatile.
    volatile int result = 1;
    volatile bool outOfMemory = false;
    if (setjmp(errors.recovery) == 0) {
        jpeg_create_decompress(&cinfo);
        // An exception from sizing the image is caught here so that the decompressor is destroyed
        // before std::bad_alloc is thrown again below.
        try {
            result = COM_jpegDecodeRows(&cinfo, data, length, image, mode, colours);
        } catch (const std::bad_alloc&) {
            outOfMemory = true;
        }
    } else {
        // The library leaves the code of its fatal error in msg_code, which tells exhausted memory
        // from damaged data.
        outOfMemory = errors.pub.msg_code == JERR_OUT_OF_MEMORY;
    }
    jpeg_destroy_decompress(&cinfo);
    // Memory exhaustion ends the run; it is no damaged file.
    if (outOfMemory)
        throw std::bad_alloc();
    // Filled in on failure too, but left alone when std::bad_alloc is thrown.
    if (warning)
        *warning = errors.warning;
    return result;
}

int COM_encodeJpeg(const unsigned char* rgb, int width, int height, void** block, int* size)
{
    if (!block || !size)
        return 1;
    *block = nullptr;
    *size = 0;
    if (!rgb)
        return 1;
    jpeg_compress_struct cinfo;
    COM_JpegErrorManager errors;
    std::memset(&cinfo, 0, sizeof cinfo);
    cinfo.err = COM_jpegErrors(&errors);
    // The running count goes to this local, and *size is set only at the end, so it stays 0 on
    // failure.
    int bytes = 0;
    if (setjmp(errors.recovery) != 0) {
        // dest is still null if the error came before the destination was installed. Its record
        // lives in the compressor's pool, so the block has to be freed before the compressor is
        // destroyed.
        if (cinfo.dest)
            std::free(reinterpret_cast<COM_JpegMemoryDestination*>(cinfo.dest)->block);
        jpeg_destroy_compress(&cinfo);
        *block = nullptr;
        if (errors.pub.msg_code == JERR_OUT_OF_MEMORY)
            throw std::bad_alloc();
        return 1;
    }
    jpeg_create_compress(&cinfo);
    COM_jpegEncodeRows(&cinfo, rgb, width, height, block, &bytes);
    jpeg_destroy_compress(&cinfo);
    *size = bytes;
    return 0;
}
