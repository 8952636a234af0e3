#include "TavrixShared/Services/HardwareModel.hpp"

#include "Platform/Text/ValidUTF8.hpp"

#include <fstream>
#include <mutex>
#include <utility>

namespace tavrix {

namespace {

constexpr const char* productNameFile = "/sys/devices/virtual/dmi/id/product_name";
// A product name is one short line; anything longer is not one.
constexpr std::streamsize maxModelBytes = 256;

std::string readFirmwareProductName() {
    std::ifstream in(productNameFile, std::ios::binary);
    if (!in) return {};
    std::string bytes(static_cast<size_t>(maxModelBytes), '\0');
    in.read(bytes.data(), maxModelBytes);
    bytes.resize(static_cast<size_t>(in.gcount()));
    if (const size_t end = bytes.find_first_of(std::string_view("\0\n", 2)); end != std::string::npos)
        bytes.resize(end);
    return text::validUTF8(bytes);
}

struct ReaderSlot {
    std::mutex lock;
    std::function<std::string()> reader;
};

ReaderSlot& slot() {
    static ReaderSlot s;
    return s;
}

} // namespace

std::string readHardwareModel() {
    std::function<std::string()> reader;
    {
        std::lock_guard guard(slot().lock);
        reader = slot().reader;
    }
    return reader ? reader() : readFirmwareProductName();
}

void setHardwareModelReader(std::function<std::string()> reader) {
    std::lock_guard guard(slot().lock);
    slot().reader = std::move(reader);
}

} // namespace tavrix
