#include "ZELCamAnimationHostWindow.h"

#include "ZELCamAnimationHostEventMap.h"
#include "ZELCamAnimationHostOptions.h"

#include <SDL2/SDL.h>

#include <chrono>
#include <string>

namespace {

double SecondsNow() {
  return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch())
      .count();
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

  // Empty when it opened; otherwise what went wrong.
  std::string Open(unsigned int width, unsigned int height) {
    if (SDL_Init(SDL_INIT_VIDEO) != 0) {
      return SDL_GetError();
    }
    Started = true;
    Window = SDL_CreateWindow("camera animation", SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED,
                              static_cast<int>(width), static_cast<int>(height),
                              SDL_WINDOW_RESIZABLE);
    if (Window == nullptr) {
      return SDL_GetError();
    }
    Renderer = SDL_CreateRenderer(Window, -1, 0);
    if (Renderer == nullptr) {
      return SDL_GetError();
    }
    return Resize(width, height) ? std::string() : std::string(SDL_GetError());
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
  const unsigned int height = Editor.PreferredHeight(viewWidth, viewHeight);
  if (!Editor.Start(viewWidth, height)) {
    std::fprintf(Err, "%s: the window's picture cannot be had: out of memory\n", program);
    return StatusFailed;
  }
  Screen screen;
  if (const std::string problem = screen.Open(viewWidth, height); !problem.empty()) {
    std::fprintf(Err, "%s: the window cannot be opened: %s\n", program, problem.c_str());
    return StatusFailed;
  }
  Display = &screen;
  Editor.SetShowNowCB([this] { Show(); });
  Show();
  while (!Editor.WantsQuit()) {
    SDL_Event event;
    if (SDL_WaitEventTimeout(&event, WaitMilliseconds) != 0) {
      if (const auto input = ZELCamAnimationHostEventMap::Map(event)) {
        if (input->Type == ZELCamAnimationHostInput::Kind::Resize &&
            !screen.Resize(input->Width, input->Height)) {
          std::fprintf(Err, "%s: the window cannot be resized: %s\n", program, SDL_GetError());
        }
        Editor.Handle(*input, SecondsNow());
      }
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

void ZELCamAnimationHostWindow::Show() {
  ZELCamAnimationHostWindowFrame& frame = Editor.GetFrame();
  if (Display == nullptr || !frame.IsInvalid()) {
    return;
  }
  for (const auto& area : frame.Draw(0.0)) {
    Display->Upload(frame.GetPicture(), area);
  }
  Display->SetTitle(Editor.GetTitle());
  Display->Present();
}
