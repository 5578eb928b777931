#include "ZELCamAnimationHostWindow.h"

#include "ZELCamAnimationHostEventMap.h"
#include "ZELCamAnimationHostOptions.h"

#include <SDL2/SDL.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <optional>
#include <string>
#include <utility>

namespace {

double SecondsNow() {
  return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

} // namespace

// The SDL window, its renderer and the texture that holds the picture.
class ZELCamAnimationHostWindow::Screen {
public:
  Screen() = default;
  Screen(const Screen&) = delete;
  Screen& operator=(const Screen&) = delete;
  ~Screen() {
    if (Texture != nullptr) {
      SDL_DestroyTexture(Texture);
    }
    if (Renderer != nullptr) {
      SDL_DestroyRenderer(Renderer);
    }
    if (Window != nullptr) {
      SDL_DestroyWindow(Window);
    }
    if (Started) {
      SDL_Quit();
    }
  }

  // Starts the video system. Empty when it started; otherwise what went wrong.
  std::string Start() {
    // One close of the window is one request: without this SDL follows the
    // window's close event with a quit event of its own.
    (void)SDL_SetHint(SDL_HINT_QUIT_ON_LAST_WINDOW_CLOSE, "0");
    if (SDL_Init(SDL_INIT_VIDEO) != 0) {
      return SDL_GetError();
    }
    Started = true;
    return {};
  }

  // The display's room for windows, or none.
  [[nodiscard]] std::optional<SDL_Rect> UsableArea() const {
    SDL_Rect area{};
    if (SDL_GetDisplayUsableBounds(0, &area) != 0 || area.w <= 0 || area.h <= 0) {
      return std::nullopt;
    }
    return area;
  }

  // Opens the window at `width` x `height`, made smaller where it and a
  // window manager's frame round it would not fit `area`; the window
  // manager places it. Empty when it opened; otherwise what went wrong.
  std::string Open(int width, int height, const std::optional<SDL_Rect>& area) {
    const int anywhere = static_cast<int>(SDL_WINDOWPOS_UNDEFINED);
    Window = SDL_CreateWindow("camera animation", anywhere, anywhere,
                              area ? std::min(width, area->w - FrameSides) : width,
                              area ? std::min(height, area->h - FrameTopAndBottom) : height,
                              SDL_WINDOW_RESIZABLE);
    if (Window == nullptr) {
      return SDL_GetError();
    }
    Renderer = SDL_CreateRenderer(Window, -1, 0);
    if (Renderer == nullptr) {
      return SDL_GetError();
    }
    int shownWidth = 0;
    int shownHeight = 0;
    SDL_GetWindowSize(Window, &shownWidth, &shownHeight);
    return Resize(static_cast<unsigned int>(shownWidth), static_cast<unsigned int>(shownHeight))
               ? std::string()
               : std::string(SDL_GetError());
  }

  [[nodiscard]] std::pair<unsigned int, unsigned int> GetSize() const {
    int width = 0;
    int height = 0;
    SDL_GetWindowSize(Window, &width, &height);
    return {static_cast<unsigned int>(std::max(width, 1)),
            static_cast<unsigned int>(std::max(height, 1))};
  }

  bool Resize(unsigned int width, unsigned int height) {
    if (Texture != nullptr) {
      SDL_DestroyTexture(Texture);
    }
    Texture = SDL_CreateTexture(Renderer, SDL_PIXELFORMAT_RGBA32, SDL_TEXTUREACCESS_STREAMING,
                                static_cast<int>(width), static_cast<int>(height));
    return Texture != nullptr;
  }

  void Upload(const ZELPixelImage& picture, const ZELCamAnimationHostWindowFrame::Area& area) {
    const SDL_Rect rect{area.X, area.Y, area.Width, area.Height};
    const std::uint8_t* pixels = picture.GetPixels();
    if (Texture == nullptr || pixels == nullptr) {
      return;
    }
    const std::size_t stride = picture.GetRowStride();
    (void)SDL_UpdateTexture(Texture, &rect,
                            pixels + static_cast<std::size_t>(area.Y) * stride +
                                static_cast<std::size_t>(area.X) * 4,
                            static_cast<int>(stride));
  }

  void Present() {
    (void)SDL_RenderClear(Renderer);
    if (Texture != nullptr) {
      (void)SDL_RenderCopy(Renderer, Texture, nullptr, nullptr);
    }
    SDL_RenderPresent(Renderer);
  }

  void SetTitle(const std::string& title) {
    if (title != Title) {
      Title = title;
      SDL_SetWindowTitle(Window, title.c_str());
    }
  }

private:
  // Room left for a window manager's frame, which is known only once the
  // window is shown: a title bar and borders of common sizes.
  static constexpr int FrameTopAndBottom = 64;
  static constexpr int FrameSides = 32;
  bool Started = false;
  SDL_Window* Window = nullptr;
  SDL_Renderer* Renderer = nullptr;
  SDL_Texture* Texture = nullptr;
  std::string Title;
};

ZELCamAnimationHostWindow::ZELCamAnimationHostWindow(ZELCamAnimationHostDialog& dialog,
                                                     ZELCamAnimationHostEditor::Settings settings,
                                                     std::FILE* out, std::FILE* err)
    : Editor(dialog, std::move(settings), out), Err(err) {}

ZELCamAnimationHostWindow::~ZELCamAnimationHostWindow() = default;

int ZELCamAnimationHostWindow::Run(unsigned int viewWidth, unsigned int viewHeight) {
  const char* program = ZELCamAnimationHostOptions::ProgramName;
  Screen screen;
  std::string problem = screen.Start();
  if (problem.empty()) {
    const unsigned int height = Editor.PreferredHeight(viewWidth, viewHeight);
    problem =
        screen.Open(static_cast<int>(viewWidth), static_cast<int>(height), screen.UsableArea());
  }
  if (!problem.empty()) {
    std::fprintf(Err, "%s: the window cannot be opened: %s\n", program, problem.c_str());
    return StatusFailed;
  }
  const auto [width, height] = screen.GetSize();
  if (!Editor.Start(width, height)) {
    std::fprintf(Err, "%s: the window's picture cannot be had: out of memory\n", program);
    return StatusFailed;
  }
  Display = &screen;
  Editor.SetShowNowCB([this] { Show(); });
  Show();
  while (!Editor.WantsQuit()) {
    // Every event that waits is taken before the next picture: a drag costs
    // one drawing a frame, however many motions it sent.
    SDL_Event event;
    const double work = std::ceil(Editor.SecondsToWork(SecondsNow()) * 1000.0);
    const int wait = work < WaitMilliseconds ? static_cast<int>(work) : WaitMilliseconds;
    if (SDL_WaitEventTimeout(&event, wait) != 0) {
      do {
        Dispatch(event);
      } while (!Editor.WantsQuit() && SDL_PollEvent(&event) != 0);
    }
    Editor.Tick(SecondsNow());
    Show();
    if (Editor.TakeScreenshotRequest()) {
      (void)Editor.WriteScreenshot();
    }
  }
  Editor.SetShowNowCB(nullptr);
  if (!Editor.GetSettings().ScreenshotPath.empty()) {
    Show();
    (void)Editor.WriteScreenshot();
  }
  Display = nullptr;
  return StatusClosed;
}

void ZELCamAnimationHostWindow::Dispatch(const SDL_Event& event) {
  const auto input = ZELCamAnimationHostEventMap::Map(event);
  if (!input) {
    return;
  }
  if (input->Type == ZELCamAnimationHostInput::Kind::Resize &&
      !Display->Resize(input->Width, input->Height)) {
    std::fprintf(Err, "%s: the window cannot be resized: %s\n",
                 ZELCamAnimationHostOptions::ProgramName, SDL_GetError());
  }
  PresentWanted = PresentWanted || input->Type == ZELCamAnimationHostInput::Kind::Redraw;
  Editor.Handle(*input, SecondsNow());
}

void ZELCamAnimationHostWindow::Show() {
  ZELCamAnimationHostWindowFrame& frame = Editor.GetFrame();
  if (Display == nullptr) {
    return;
  }
  if (frame.IsInvalid()) {
    for (const auto& area : frame.Draw(SecondsNow())) {
      Display->Upload(frame.GetPicture(), area);
    }
  } else if (!PresentWanted) {
    return; // an exposure alone presents the last picture again
  }
  PresentWanted = false;
  Display->SetTitle(Editor.GetTitle());
  Display->Present();
}
