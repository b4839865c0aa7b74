/*
 * Puts R,G,B,A frames into an X11 window through an XImage held in State. present reuses the image
 * while the frame size stays the same and rebuilds it when the size changes. makeImage accepts
 * only visuals with red, green and blue masks 0xFF0000, 0xFF00 and 0xFF. It tries a MIT-SHM image
 * first and falls back to a malloc'd one; after one failed attempt, sharedMemoryUsable stops it
 * from trying shared memory again. A shared put is asynchronous, so putPending makes the next
 * present sync before overwriting the segment.
 */
#include "app/x11_presenter_gui.h"

#define GLFW_EXPOSE_NATIVE_X11
#include <GLFW/glfw3.h>
#include <GLFW/glfw3native.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XShm.h>
#include <sys/ipc.h>
#include <sys/shm.h>

#include <cstdlib>

namespace {

// Set by noteXError. It only means something between the XSync calls that surround the temporary
// handler.
bool xErrorSeen = false;

int noteXError(Display*, XErrorEvent*) {
    xErrorSeen = true;
    return 0;
}

// R,G,B,A bytes (0xAABBGGRR) to the server's B,G,R,X bytes (0xXXRRGGBB).
inline std::uint32_t toServerOrder(std::uint32_t rgba) {
    // Example: 0x80112233 (A 0x80, B 0x11, G 0x22, R 0x33) becomes 0x80332211. Red lands in bits
    // 16 to 23 and blue in bits 0 to 7, matching the masks makeImage requires.
    return ((rgba & 0xFFu) << 16) | (rgba & 0xFF00FF00u) | ((rgba >> 16) & 0xFFu);
}

}  // namespace

struct X11Presenter::State {
    Display* display = nullptr;
    Window window = 0;
    GC gc = nullptr;
    XImage* image = nullptr;
    XShmSegmentInfo segment{};
    bool shared = false;           // the image lives in a segment the server reads
    bool putPending = false;       // the server may still be reading the segment
    bool sharedMemoryUsable = true;  // false once attaching failed (a remote server, for example)

    ~State() {
        releaseImage();
        if (gc != nullptr) XFreeGC(display, gc);
    }

    void releaseImage() {
        if (image == nullptr) return;
        if (shared) {
            XShmDetach(display, &segment);
            // The sync makes the server process the detach before the client unmaps the memory.
            XSync(display, False);
            shmdt(segment.shmaddr);
            // The data pointer is nulled so that XDestroyImage does not free memory that shmat
            // mapped.
            image->data = nullptr;
        }
        XDestroyImage(image);  // frees the data of an unshared image
        image = nullptr;
        shared = false;
        putPending = false;
    }

    bool attachSharedImage(Visual* visual, int depth, int width, int height) {
        image = XShmCreateImage(display, visual, static_cast<unsigned>(depth), ZPixmap, nullptr, &segment,
                                static_cast<unsigned>(width), static_cast<unsigned>(height));
        if (image == nullptr) return false;
        // The segment is sized from bytes_per_line, which may exceed width times 4 when the server
        // pads rows.
        segment.shmid = shmget(IPC_PRIVATE, static_cast<std::size_t>(image->bytes_per_line) * height, IPC_CREAT | 0600);
        if (segment.shmid >= 0) {
            segment.shmaddr = static_cast<char*>(shmat(segment.shmid, nullptr, 0));
            if (segment.shmaddr != reinterpret_cast<char*>(-1)) {
                image->data = segment.shmaddr;
                segment.readOnly = False;
                // A server on another machine refuses the attachment with an X error, which would end the
                // program under the default error handler.
                XSync(display, False);
                xErrorSeen = false;
                XErrorHandler previous = XSetErrorHandler(noteXError);
                const Status attached = XShmAttach(display, &segment);
                XSync(display, False);
                XSetErrorHandler(previous);
                // Sharing needs both a nonzero status and no X error caught during the attach.
                shared = attached != 0 && !xErrorSeen;
                if (!shared) shmdt(segment.shmaddr);
            }
            shmctl(segment.shmid, IPC_RMID, nullptr);  // the segment goes once both sides have detached
        }
        // On any failure the image header is destroyed with its data nulled. makeImage then sees a
        // null image and builds an unshared one.
        if (!shared) {
            image->data = nullptr;
            XDestroyImage(image);
            image = nullptr;
        }
        return shared;
    }

    bool makeImage(int width, int height) {
        XWindowAttributes attributes;
        if (!XGetWindowAttributes(display, window, &attributes)) return false;
        const Visual* visual = attributes.visual;
        // The copy loop writes 32-bit words with red in bits 16 to 23, so any other channel layout
        // is refused rather than shown in wrong colours.
        if ((attributes.depth != 24 && attributes.depth != 32) || visual->red_mask != 0xFF0000 ||
            visual->green_mask != 0xFF00 || visual->blue_mask != 0xFF) {
            return false;
        }
        if (sharedMemoryUsable && XShmQueryExtension(display)) {
            sharedMemoryUsable = attachSharedImage(attributes.visual, attributes.depth, width, height);
        }
        if (image == nullptr) {
            // A stride of 0 with 32-bit padding lets Xlib compute bytes_per_line. This buffer then
            // belongs to the image and is freed by XDestroyImage.
            char* data = static_cast<char*>(std::malloc(static_cast<std::size_t>(width) * height * 4));
            if (data == nullptr) return false;
            image = XCreateImage(display, attributes.visual, static_cast<unsigned>(attributes.depth), ZPixmap, 0, data,
                                 static_cast<unsigned>(width), static_cast<unsigned>(height), 32, 0);
            if (image == nullptr) {
                std::free(data);
                return false;
            }
        }
        // present writes one whole 32-bit word per pixel, so only 32 bits per pixel with the least
        // significant byte first is accepted.
        if (image->bits_per_pixel != 32 || image->byte_order != LSBFirst) {
            releaseImage();
            return false;
        }
        return true;
    }
};

X11Presenter::X11Presenter(GLFWwindow* window) : state_(std::make_unique<State>()) {
    state_->display = glfwGetX11Display();
    state_->window = glfwGetX11Window(window);
    state_->gc = XCreateGC(state_->display, state_->window, 0, nullptr);
}

X11Presenter::~X11Presenter() = default;

bool X11Presenter::usesSharedMemory() const { return state_->shared; }

bool X11Presenter::present(const std::uint32_t* pixels, int width, int height) {
    State& s = *state_;
    // A size change, for example 800 x 600 to 801 x 600, frees the old image, and the next line
    // builds one at the new size.
    if (s.image != nullptr && (s.image->width != width || s.image->height != height)) s.releaseImage();
    if (s.image == nullptr && !s.makeImage(width, height)) return false;
    // The server reads a shared image after the request returns; wait until it has read the last one.
    if (s.putPending) XSync(s.display, False);
    for (int y = 0; y < height; ++y) {
        const std::uint32_t* from = pixels + static_cast<std::size_t>(y) * width;
        // Rows are stepped by bytes_per_line because the server's stride may include padding
        // beyond width times 4.
        auto* to = reinterpret_cast<std::uint32_t*>(s.image->data + static_cast<std::size_t>(y) * s.image->bytes_per_line);
        for (int x = 0; x < width; ++x) to[x] = toServerOrder(from[x]);
    }
    const auto w = static_cast<unsigned>(width), h = static_cast<unsigned>(height);
    if (s.shared) {
        // No completion event is requested, so the only way to know the put has finished is the
        // XSync at the next present.
        XShmPutImage(s.display, s.window, s.gc, s.image, 0, 0, 0, 0, w, h, False);
        s.putPending = true;
    } else {
        XPutImage(s.display, s.window, s.gc, s.image, 0, 0, 0, 0, w, h);
    }
    // XFlush sends the requests without waiting for the server, unlike XSync.
    XFlush(s.display);
    return true;
}
