/*
 * Encodes a picture as PNG straight into an output file and folds encoding, write and close
 * failures into one result.
 */
#include "app/PngFile.h"

#include <stb_image_write.h>

#include <cerrno>
#include <cstring>

#include "platform/DataFile.h"

namespace app {

bool writePng(const std::string& file, int width, int height, const unsigned char* rgb, std::string& error) {
    engine::OutputFile out = engine::openOutputFile(file, error);
    if (!out) return false;
    struct Sink {
        std::FILE* f;
        bool failed = false;
    } sink{out.get()};
    auto put = [](void* context, void* data, int size) {
        auto* s = static_cast<Sink*>(context);
        // The encoder's callback cannot report failure, so the first short write is remembered and
        // later chunks are dropped.
        if (!s->failed && std::fwrite(data, 1, size_t(size), s->f) != size_t(size)) s->failed = true;
    };
    bool encoded = stbi_write_png_to_func(put, &sink, width, height, 3, rgb, width * 3) != 0;
    // Closing flushes buffered bytes, so a full disk may show only here; release() keeps out from
    // closing the file again.
    bool closed = std::fclose(out.release()) == 0;
    if (!encoded || sink.failed || !closed) {
        error = "cannot write " + file + ": " +
                (encoded ? std::strerror(errno) : "the picture could not be encoded");
        return false;
    }
    return true;
}

}  // namespace app
