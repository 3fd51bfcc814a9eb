// Key tones, DTMF, levels, sound devices and the call recorder.
#include "callmanager.h"
#include "enginestate.h"

#include <QDebug>
#include <QDir>
#include <QTimer>

#include <cstdio>

using namespace engine;

namespace {
// Long enough for the shortest key press to be heard.
constexpr qint64 kKeyToneMs = 100;
} // namespace

// Connects generator slot i to slot 0, the sound device. Only a successful connect restarts the
// press clock and bumps the serial, so a failed press leaves the previous record as it was.
void CallManager::playtone(int i)
{
    // Each generator plays all the time; connecting it makes it audible.
    if (sip::conf_connect(i, 0) != sip::kOk)
        return;
    KeyTone &tone = m_keyTones[i];
    tone.since.start();
    ++tone.serial;
}

// The tone keeps sounding for whatever is left of kKeyToneMs. For example, a key released 30 ms
// after its press leaves 70, so the stop waits 70 ms. A slot with no record, or one never started,
// gives 0 and stops at once.
void CallManager::stoptone(int i)
{
    const auto it = m_keyTones.constFind(i);
    const qint64 left = it == m_keyTones.constEnd() || !it->since.isValid()
                            ? 0
                            : kKeyToneMs - it->since.elapsed();
    if (left <= 0) {
        sip::conf_disconnect(i, 0);
        return;
    }
    // The GUI thread must not wait for the tone's end: typed digits show
    // as they are typed. The stop is put off instead, unless the key is
    // pressed again or the stack restarted in the meantime.
    const unsigned serial = it->serial;
    const unsigned generation = m_generation.load();
    // Passing `this` as the context drops the timer if the manager goes away. A new press bumps
    // the serial, so this stale stop is skipped and the new press's own stoptone ends it. A
    // changed generation means the stack was rebuilt, so slot i may now be another port.
    QTimer::singleShot(int(left), this, [this, i, serial, generation] {
        if (m_keyTones.value(i).serial == serial && m_generation.load() == generation)
            sip::conf_disconnect(i, 0);
    });
}

// Sends DTMF only on the current call, and only once it has media. The digits go to the stack as
// Latin-1.
void CallManager::sendDTMF(QString code)
{
    const int cur = g_currentCall;
    if (cur == sip::kInvalidId) {
        sip::log_write(3, kSender, "No current call");
        return;
    }
    if (!sip::call_has_media(cur)) {
        sip::log_write(3, kSender, "Media is not established yet!");
        return;
    }
    const sip::status_t status = sip::call_dial_dtmf(cur, code.toLatin1().toStdString());
    if (status != sip::kOk) {
        sip::perror(kSender, "Unable to send DTMF", status);
        return;
    }
    std::puts("DTMF digits enqueued for transmission");
    std::fflush(stdout);
}

// Kept in the configuration record and applied at once to slot 0, the sound device.
void CallManager::setmiclevel(float v)
{
    g_config.mic_level = v;
    sip::conf_adjust_rx_level(0, v);
}

void CallManager::setspeakerlevel(float v)
{
    g_config.speaker_level = v;
    sip::conf_adjust_tx_level(0, v);
}

// Kept in the configuration record as well as handed to the stack right away.
void CallManager::setAudDevId(int capture_dev, int playback_dev)
{
    g_config.capture_dev = capture_dev;
    g_config.playback_dev = playback_dev;
    sip::set_snd_dev(capture_dev, playback_dev);
}

// Only one recorder exists at a time. Its file is tmpfiles/record.wav under the working directory,
// and the directory is made if missing. rec_id and rec_slot are set only when creation succeeds;
// otherwise both stay invalid.
void CallManager::createRecorder()
{
    if (g_config.rec_id != sip::kInvalidId)
        return;
    const QString path = QDir::currentPath() + tr("/tmpfiles");
    if (!QDir(path).exists())
        QDir().mkpath(path);
    const QString file = path + tr("/record.wav");
    qDebug() << file;
    int rec_id = sip::kInvalidId;
    if (sip::recorder_create(file.toLatin1().toStdString(), &rec_id) == sip::kOk) {
        g_config.rec_id = rec_id;
        g_config.rec_slot = sip::recorder_get_conf_port(rec_id);
    }
}

// Both the call's slot and slot 0 (the local sound device) feed the recorder, so both sides of the
// conversation end up in the file.
void CallManager::startRecording()
{
    const int cur = g_currentCall;
    const int rec = g_config.rec_slot;
    if (cur == sip::kInvalidId || rec == sip::kInvalidId)
        return;
    sip::conf_connect(sip::call_get_conf_port(cur), rec);
    sip::conf_connect(0, rec);
    m_recording = true;
}

void CallManager::stopRecording()
{
    stopRecordingOf(g_currentCall);
}

// Takes a call id rather than using the current call, so a given call can be named. If that call
// has already lost its slot, only the device link is cut. Nothing happens unless recording is on.
void CallManager::stopRecordingOf(int call_id)
{
    const int rec = g_config.rec_slot;
    if (call_id == sip::kInvalidId || rec == sip::kInvalidId || !m_recording)
        return;
    const int slot = sip::call_get_conf_port(call_id);
    if (slot != sip::kInvalidId)
        sip::conf_disconnect(slot, rec);
    sip::conf_disconnect(0, rec);
    m_recording = false;
}

void CallManager::destroyRecorder()
{
    // Swapping in the invalid id first means a second caller sees no recorder and does not destroy
    // it twice. rec_slot is cleared afterwards so startRecording stops finding a slot.
    const int rec_id = g_config.rec_id.exchange(sip::kInvalidId);
    if (rec_id != sip::kInvalidId)
        sip::recorder_destroy(rec_id);
    g_config.rec_slot = sip::kInvalidId;
}
