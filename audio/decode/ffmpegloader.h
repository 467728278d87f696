// FFmpeg's libraries, loaded at run time when a format first needs them: a start and the
// formats that do without them never pay for the ninety-odd shared libraries they bring.
#pragma once

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libswresample/swresample.h>
}

#include <QString>
#include <QStringList>

// Every FFmpeg function the program calls, each with its library.
#define FFMPEG_FUNCTIONS(F)                                                                        \
    F(avutil, av_log_set_level)                                                                    \
    F(avutil, av_strerror)                                                                         \
    F(avutil, av_dict_get)                                                                         \
    F(avutil, av_rescale_q)                                                                        \
    F(avutil, av_channel_layout_default)                                                           \
    F(avutil, av_channel_layout_copy)                                                              \
    F(avutil, av_channel_layout_uninit)                                                            \
    F(avutil, av_frame_alloc)                                                                      \
    F(avutil, av_frame_free)                                                                       \
    F(avutil, av_frame_unref)                                                                      \
    F(swresample, swr_alloc_set_opts2)                                                             \
    F(swresample, swr_init)                                                                        \
    F(swresample, swr_free)                                                                        \
    F(swresample, swr_get_out_samples)                                                             \
    F(swresample, swr_convert)                                                                     \
    F(avcodec, avcodec_find_decoder)                                                               \
    F(avcodec, avcodec_alloc_context3)                                                             \
    F(avcodec, avcodec_parameters_to_context)                                                      \
    F(avcodec, avcodec_open2)                                                                      \
    F(avcodec, avcodec_free_context)                                                               \
    F(avcodec, avcodec_send_packet)                                                                \
    F(avcodec, avcodec_receive_frame)                                                              \
    F(avcodec, avcodec_flush_buffers)                                                              \
    F(avcodec, av_packet_alloc)                                                                    \
    F(avcodec, av_packet_free)                                                                     \
    F(avcodec, av_packet_unref)                                                                    \
    F(avformat, avformat_open_input)                                                               \
    F(avformat, avformat_find_stream_info)                                                         \
    F(avformat, av_find_best_stream)                                                               \
    F(avformat, avformat_close_input)                                                              \
    F(avformat, av_read_frame)                                                                     \
    F(avformat, av_seek_frame)                                                                     \
    F(avformat, avio_seek)                                                                         \
    F(avformat, avio_feof)

struct FfmpegApi {
#define FFMPEG_POINTER(library, name) decltype(&::name) name = nullptr;
    FFMPEG_FUNCTIONS(FFMPEG_POINTER)
#undef FFMPEG_POINTER
};

// The functions, loaded by the first call, which takes as long as loading the libraries (a
// tenth of a second and more): off the GUI thread, or after preloadFfmpegFor() has done it. Null
// when they cannot be loaded; the reason is logged. Any thread.
const FfmpegApi* ffmpeg();

// Judges `files` on a thread of its own and loads FFmpeg there as soon as one of them needs it,
// so that its first Open takes no load; files named .mp3 or .wav are taken at their name.
// Nothing once FFmpeg is loaded. Any thread; returns at once.
void preloadFfmpegFor(const QStringList& files);

// Where the libraries are looked for: the system's places when empty, otherwise that folder
// alone (where a Windows build keeps them beside the program). A change is tried afresh at the
// next ffmpeg(); libraries loaded before stay loaded.
void setFfmpegFolder(const QString& folder);
