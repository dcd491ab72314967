// The dialogue sub-meter as the loudness engine drives it: readouts, speech percentage
// and the fallback through the engine's own feed.
#include "engine/LoudnessMeter.h"
#include "tests/engine/support_loudness.h"
#include "tests/engine/test_speech_audio.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <vector>

namespace {

constexpr double kRate = 48000;

const speechaudio::Mono& Speech()
{
    static const speechaudio::Mono speech =
        speechaudio::RenderSpeech(speechaudio::SpeechText(), speechaudio::TempPath("engine_dialogue.wav"));
    return speech;
}

testsignals::Signal Stereo(const std::vector<double>& x)
{
    testsignals::Signal s(kRate, 2);
    s.channels = {x, x};
    return s;
}

// Absolute-gated BS.1770 loudness of a stereo signal with both channels equal.
double AbsoluteGatedStereoLufs(const std::vector<double>& x)
{
    auto engine = enginetest::MakeEngine(kRate, 2);
    engine->SetDialogueEnabled(false);
    enginetest::Feed(*engine, Stereo(x));
    // A relative gate factor of 0 leaves the absolute gate alone.
    return enginetest::DirectIntegratedLufs(*engine, 0, 0.0);
}

}  // namespace

TEST(DialogueThroughTheEngine, SpeechBesideALouderToneReadsTheSpeechAlone)
{
    ASSERT_FALSE(Speech().samples.empty()) << "espeak-ng did not render speech";
    auto speech = speechaudio::Interpolate(Speech(), kRate);
    for (double& v : speech) v *= 0.5;
    const auto tone = speechaudio::Tone(kRate, double(speech.size()) / kRate / 3.0, 1000, 0.5);
    std::vector<double> programme = speech;
    programme.insert(programme.end(), tone.begin(), tone.end());

    const double speechLufs = AbsoluteGatedStereoLufs(speech);
    auto engine = enginetest::MakeEngine(kRate, 2);
    enginetest::Feed(*engine, Stereo(programme));
    const double dialogue = engine->GetReadout(kReadoutDialogueIntegratedLufs);
    const double programmeLufs = engine->GetReadout(kReadoutIntegratedLufs);
    const double percent = engine->Dialogue().GetSpeechPercent();
    std::printf("speech alone %.2f LUFS, programme %.2f LUFS, dialogue %.2f LUFS, speech %.1f %%\n", speechLufs,
                programmeLufs, dialogue, percent);
    EXPECT_NEAR(dialogue, speechLufs, 0.5);
    EXPECT_GT(programmeLufs, dialogue + 3.0);
    // Three parts speech to one part tone.
    EXPECT_NEAR(percent, 75.0, 8.0);
    EXPECT_NEAR(engine->SpeechPercent(), percent, 1e-9);

    // The fallback: on with a threshold above the speech percentage, the dialogue readout
    // shows the programme's integrated loudness that the feed copies in.
    DialogueMeter& meter = engine->Dialogue();
    meter.SetFallbackValue(programmeLufs);
    meter.SetFallback(90.0, true);
    EXPECT_EQ(engine->GetReadout(kReadoutDialogueIntegratedLufs), programmeLufs);
    meter.SetFallback(50.0, true);
    EXPECT_EQ(engine->GetReadout(kReadoutDialogueIntegratedLufs), dialogue);
}
