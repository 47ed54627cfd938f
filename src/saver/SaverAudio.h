// Water sounds and background music of the saver window, on SDL2_mixer.
//
// The audio device is opened lazily, on the first sound or track, and only the SDL audio
// subsystem is started; the SDL and SDL_mixer libraries themselves are loaded then, not at
// program start. A machine without an audio device (or with no driver, or without the
// libraries) plays nothing: every operation then silently does nothing, the show goes on.
//
// SDL_mixer mixes on its own thread. Nothing of the show runs there: the only code that does
// is the end-of-track hook, which posts an event to a GUI-thread object and returns.
#pragma once

#include <atomic>
#include <functional>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include <QObject>

struct Mix_Chunk;
struct _Mix_Music;
typedef struct _Mix_Music Mix_Music;

#include "show/Slideshow.h"  // NextIndex

namespace cv {

// The audio device: SDL audio subsystem plus the mixer output, opened on first use and
// closed by the destructor. One at a time per process (SDL_mixer has one output).
class AudioOutput {
 public:
  AudioOutput() = default;
  ~AudioOutput();
  AudioOutput(const AudioOutput&) = delete;
  AudioOutput& operator=(const AudioOutput&) = delete;

  // Starts opening the device on a thread of its own, so that the libraries load and the
  // device opens while the caller goes on with other work; Ensure then waits for it.
  void OpenInBackground();
  // Opens the device when it is not open yet. Returns false (and remembers it, so a missing
  // device is tried only once) when there is none. Never throws.
  bool Ensure();
  // False also while OpenInBackground is still at work.
  bool IsOpen() const { return open_; }

  // The channel reserved for the looping water sound.
  static constexpr int kWaterChannel = 0;

 private:
  void Open();

  std::thread opener_;
  std::atomic<bool> open_ = false;
  std::atomic<bool> failed_ = false;
};

// Silences the messages the ALSA library prints on stderr (for example when there is no
// sound card), by giving it an error handler that drops them. A machine without that
// library is left as it is. Call before the audio device is opened.
void SilenceSoundSystemMessages();

// Owner of one decoded sound chunk.
class MixChunk {
 public:
  MixChunk() = default;
  // Loads a WAV (or other SDL_mixer chunk format) file. Throws cv::Error with the mixer's
  // message when the file cannot be loaded.
  explicit MixChunk(const std::string& path);
  ~MixChunk();
  MixChunk(MixChunk&& o) noexcept : chunk_(o.chunk_) { o.chunk_ = nullptr; }
  MixChunk& operator=(MixChunk&& o) noexcept;
  MixChunk(const MixChunk&) = delete;
  MixChunk& operator=(const MixChunk&) = delete;

  Mix_Chunk* get() const { return chunk_; }
  explicit operator bool() const { return chunk_ != nullptr; }

 private:
  Mix_Chunk* chunk_ = nullptr;
};

// Owner of one opened music track.
class MixMusic {
 public:
  MixMusic() = default;
  // Opens a music file (WAV, OGG, MP3, MIDI...). Throws cv::Error with the mixer's message.
  explicit MixMusic(const std::string& path);
  ~MixMusic();
  MixMusic(MixMusic&& o) noexcept : music_(o.music_) { o.music_ = nullptr; }
  MixMusic& operator=(MixMusic&& o) noexcept;
  MixMusic(const MixMusic&) = delete;
  MixMusic& operator=(const MixMusic&) = delete;

  Mix_Music* get() const { return music_; }
  explicit operator bool() const { return music_ != nullptr; }

 private:
  Mix_Music* music_ = nullptr;
};

// The looping water sound of the picture projects: one chunk looping on the reserved channel.
class WaterSound {
 public:
  explicit WaterSound(AudioOutput& audio) : audio_(audio) {}
  ~WaterSound();

  // Starts path looping unless it is LastSound already, in which case the loop that plays
  // goes on uninterrupted. A file that cannot be played gives silence. LastSound becomes
  // path in every case. Never throws.
  void PlayWaterSound(const std::string& path);
  // Stops the loop (LastSound is left to the caller).
  void StopWaterSound();

  // True while a loop plays on the device.
  bool Playing() const;
  // How many times a loop was (re)started; lets a caller see that a loop went on.
  int StartCount() const { return starts_; }

  std::string LastSound;

 private:
  AudioOutput& audio_;
  MixChunk chunk_;
  int starts_ = 0;
};

// The path a picture project's water sound is played from: name as stored when a regular file
// is there; else its file-name part in the work folder, then in the authoring tool's "sounds/"
// folder, then in the "sounds/" folder beside the program. When none exists the last candidate
// is returned (it then plays as silence). Folders end in "/". Only regular files count, so a
// name that points at a device or a pipe is never opened.
std::string ResolveWaterSound(const std::string& name, const std::string& workFolder,
                              const std::string& installFolder, const std::string& programFolder);

// Splits the MusicFile setting ("a.ogg;b.wav;") into tracks: empty pieces are skipped, and a
// piece without a folder is taken from the work folder (which ends in "/").
std::vector<std::string> BuildMusicList(const std::string& musicFile, const std::string& workFolder);


// Background music: plays the tracks of a list one after the other for the whole run. The end
// of a track arrives as a MediaPlayerNotify call on the GUI thread (an event posted from the
// mixer's thread); nothing else happens on the mixer's thread.
class MusicPlayer : public QObject {
 public:
  // onNotify runs on the GUI thread when a track has ended (a call of MediaPlayerNotify).
  MusicPlayer(AudioOutput& audio, std::vector<std::string> tracks, int musicMode,
               std::mt19937& rng);
  ~MusicPlayer() override;

  // Chooses the first track and starts it. Any failure is ignored: there is then no music.
  void Start();
  // The end-of-track handler: when the track has ended, chooses the next one and plays it.
  // Throws cv::Error when the next track cannot be opened (the music then ends).
  void MediaPlayerNotify();

  int MusicIndex() const { return index_; }
  const std::vector<std::string>& MusicList() const { return tracks_; }
  bool Playing() const;
  // Called after every MediaPlayerNotify (also one that threw); for tests and hosts.
  std::function<void(const std::string& error)> OnNotified;

 protected:
  bool event(QEvent* e) override;

 private:
  void OpenAndPlay();
  static void FinishedHook();

  AudioOutput& audio_;
  std::vector<std::string> tracks_;
  int mode_;
  std::mt19937& rng_;
  int index_ = -1;
  MixMusic music_;
};

}  // namespace cv
