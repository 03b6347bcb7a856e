// Screenshots of a KWin, which has no wlr-screencopy: asks its screenshot
// interface on the session bus for one output's pixels, or for the whole
// layout's at the largest output scale (as grim takes it), and writes them
// as a binary PPM. KWin writes the raw pixels into a pipe it is given.
//   kwin_screenshot [-o OUTPUT] FILE
#include <dbus/dbus.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

struct Image {
    std::uint32_t width = 0, height = 0, stride = 0, format = 0;
    std::string type;
};

// The reply is a{sv}: the numbers it holds as u, the type as s.
void ReadResults(DBusMessage* reply, Image& image)
{
    DBusMessageIter top, entries;
    dbus_message_iter_init(reply, &top);
    if (dbus_message_iter_get_arg_type(&top) != DBUS_TYPE_ARRAY)
        return;
    for (dbus_message_iter_recurse(&top, &entries); dbus_message_iter_get_arg_type(&entries) == DBUS_TYPE_DICT_ENTRY;
         dbus_message_iter_next(&entries)) {
        DBusMessageIter entry, value;
        const char* key = nullptr;
        dbus_message_iter_recurse(&entries, &entry);
        dbus_message_iter_get_basic(&entry, &key);
        dbus_message_iter_next(&entry);
        dbus_message_iter_recurse(&entry, &value);
        const int type = dbus_message_iter_get_arg_type(&value);
        if (type == DBUS_TYPE_UINT32) {
            std::uint32_t number = 0;
            dbus_message_iter_get_basic(&value, &number);
            const std::string name = key;
            if (name == "width")
                image.width = number;
            else if (name == "height")
                image.height = number;
            else if (name == "stride")
                image.stride = number;
            else if (name == "format")
                image.format = number;
        } else if (type == DBUS_TYPE_STRING && std::strcmp(key, "type") == 0) {
            const char* text = nullptr;
            dbus_message_iter_get_basic(&value, &text);
            image.type = text;
        }
    }
}

void AppendOptions(DBusMessageIter& arguments)
{
    // native-resolution: the output's own pixels, not its logical size.
    DBusMessageIter options, entry, value;
    const char* key = "native-resolution";
    const dbus_bool_t yes = TRUE;
    dbus_message_iter_open_container(&arguments, DBUS_TYPE_ARRAY, "{sv}", &options);
    dbus_message_iter_open_container(&options, DBUS_TYPE_DICT_ENTRY, nullptr, &entry);
    dbus_message_iter_append_basic(&entry, DBUS_TYPE_STRING, &key);
    dbus_message_iter_open_container(&entry, DBUS_TYPE_VARIANT, "b", &value);
    dbus_message_iter_append_basic(&value, DBUS_TYPE_BOOLEAN, &yes);
    dbus_message_iter_close_container(&entry, &value);
    dbus_message_iter_close_container(&options, &entry);
    dbus_message_iter_close_container(&arguments, &options);
}

int Fail(const std::string& message)
{
    std::fprintf(stderr, "kwin_screenshot: %s\n", message.c_str());
    return 1;
}

// Takes the screenshot over BUS into FILE.
int Capture(DBusConnection* bus, const std::string& output, const std::string& file)
{
    int pipe[2];
    if (pipe2(pipe, O_CLOEXEC) != 0)
        return Fail("no pipe");
    DBusMessage* call = dbus_message_new_method_call("org.kde.KWin.ScreenShot2", "/org/kde/KWin/ScreenShot2",
                                                     "org.kde.KWin.ScreenShot2",
                                                     output.empty() ? "CaptureWorkspace" : "CaptureScreen");
    DBusMessageIter arguments;
    dbus_message_iter_init_append(call, &arguments);
    if (!output.empty()) {
        const char* name = output.c_str();
        dbus_message_iter_append_basic(&arguments, DBUS_TYPE_STRING, &name);
    }
    AppendOptions(arguments);
    dbus_message_iter_append_basic(&arguments, DBUS_TYPE_UNIX_FD, &pipe[1]);
    // The message holds its own copy of the write end: without ours the
    // read below ends when KWin closes its copy.
    close(pipe[1]);
    DBusError error;
    dbus_error_init(&error);
    DBusMessage* reply = dbus_connection_send_with_reply_and_block(bus, call, 30000, &error);
    dbus_message_unref(call);
    if (reply == nullptr) {
        close(pipe[0]);
        const int status = Fail(std::string(error.name) + ": " + error.message);
        dbus_error_free(&error);
        return status;
    }
    Image image;
    ReadResults(reply, image);
    dbus_message_unref(reply);
    // Formats 4 to 6 of Qt's QImage (RGB32, ARGB32, ARGB32 premultiplied)
    // hold a pixel as one 32-bit word 0xAARRGGBB.
    if (image.type != "raw" || image.format < 4 || image.format > 6 || image.width == 0 ||
        image.stride < image.width * 4) {
        close(pipe[0]);
        return Fail("an image of type '" + image.type + "', format " + std::to_string(image.format) + ", " +
                    std::to_string(image.width) + " x " + std::to_string(image.height));
    }
    std::vector<unsigned char> pixels(static_cast<std::size_t>(image.stride) * image.height);
    std::size_t got = 0;
    while (got < pixels.size()) {
        const ssize_t n = read(pipe[0], pixels.data() + got, pixels.size() - got);
        if (n <= 0) {
            close(pipe[0]);
            return Fail("the pipe ended after " + std::to_string(got) + " of " + std::to_string(pixels.size()) +
                        " bytes");
        }
        got += static_cast<std::size_t>(n);
    }
    close(pipe[0]);
    FILE* out = std::fopen(file.c_str(), "wb");
    if (out == nullptr)
        return Fail("cannot write " + file);
    std::fprintf(out, "P6\n%u %u\n255\n", image.width, image.height);
    std::vector<unsigned char> row(image.width * 3);
    for (std::uint32_t y = 0; y < image.height; ++y) {
        for (std::uint32_t x = 0; x < image.width; ++x) {
            std::uint32_t word = 0;
            std::memcpy(&word, pixels.data() + static_cast<std::size_t>(y) * image.stride + x * 4, 4);
            row[x * 3] = static_cast<unsigned char>(word >> 16);
            row[x * 3 + 1] = static_cast<unsigned char>(word >> 8);
            row[x * 3 + 2] = static_cast<unsigned char>(word);
        }
        std::fwrite(row.data(), 1, row.size(), out);
    }
    return std::fclose(out) == 0 ? 0 : Fail("cannot write " + file);
}

}  // namespace

int main(int argc, char** argv)
{
    std::string output, file;
    if (argc == 4 && std::strcmp(argv[1], "-o") == 0) {
        output = argv[2];
        file = argv[3];
    } else if (argc == 2) {
        file = argv[1];
    } else {
        std::fputs("usage: kwin_screenshot [-o OUTPUT] FILE\n", stderr);
        return 2;
    }
    DBusError error;
    dbus_error_init(&error);
    DBusConnection* bus = dbus_bus_get_private(DBUS_BUS_SESSION, &error);
    if (bus == nullptr) {
        const int status = Fail(std::string("no session bus: ") + error.message);
        dbus_error_free(&error);
        return status;
    }
    dbus_connection_set_exit_on_disconnect(bus, FALSE);
    const int status = Capture(bus, output, file);
    // Everything freed, so that a leak checker sees nothing left.
    dbus_connection_close(bus);
    dbus_connection_unref(bus);
    dbus_shutdown();
    return status;
}

