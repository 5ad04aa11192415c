import { describe, expect, it, vi } from 'vitest';
import { refreshAudioDevices, type DevicePreferences, type DeviceSource } from './audioDevices';
import { barColour, levelFromBins, ringScale } from './levelMeter';

const device = (kind: MediaDeviceKind, deviceId: string, label = '') =>
  ({ kind, deviceId, label, groupId: '' }) as MediaDeviceInfo;

function source(reads: MediaDeviceInfo[][], access: 'granted' | 'refused' = 'granted') {
  const enumerateDevices = vi.fn(async () => reads.shift() ?? []);
  const getUserMedia = vi.fn(async () => {
    if (access === 'refused') throw new DOMException('denied', 'NotAllowedError');
    return { getTracks: () => [{ stop: vi.fn() }] } as unknown as MediaStream;
  });
  return { enumerateDevices, getUserMedia } as unknown as DeviceSource & {
    enumerateDevices: typeof enumerateDevices;
    getUserMedia: typeof getUserMedia;
  };
}

function preferences(micDeviceId: string | null = null, outputDeviceId: string | null = null): DevicePreferences {
  const prefs: DevicePreferences = {
    micDeviceId,
    outputDeviceId,
    setMicDeviceId: (id) => {
      prefs.micDeviceId = id;
    },
    setOutputDeviceId: (id) => {
      prefs.outputDeviceId = id;
    },
  };
  return prefs;
}

describe('audio device lists', () => {
  it('asks for the microphone once when names are hidden, then lists the named devices', async () => {
    const devices = source([
      [device('audioinput', 'a'), device('audiooutput', 'o')],
      [device('audioinput', 'a', 'Headset'), device('audiooutput', 'o', 'Speakers'), device('videoinput', 'v', 'Cam')],
    ]);
    const pending: boolean[] = [];
    const lists = await refreshAudioDevices(devices, preferences(), (value) => pending.push(value));
    expect(devices.getUserMedia).toHaveBeenCalledTimes(1);
    expect(lists).toEqual({
      inputs: [{ deviceId: 'a', label: 'Headset' }],
      outputs: [{ deviceId: 'o', label: 'Speakers' }],
    });
    expect(pending).toEqual([true, false]);
  });

  it('keeps the blank list when access is refused, and never asks when names are visible', async () => {
    const refused = source([[device('audioinput', 'a')]], 'refused');
    expect((await refreshAudioDevices(refused, preferences(), () => undefined)).inputs).toEqual([
      { deviceId: 'a', label: '' },
    ]);
    const named = source([[device('audioinput', 'a', 'Mic')]]);
    await refreshAudioDevices(named, preferences(), () => undefined);
    expect(named.getUserMedia).not.toHaveBeenCalled();
  });

  it.each([
    { name: 'an unplugged microphone falls back to the default', mic: 'gone', output: null, expected: [null, null] },
    { name: 'a vanished output falls back to the default', mic: 'a', output: 'gone', expected: ['a', null] },
    { name: 'present devices stay chosen', mic: 'a', output: 'o', expected: ['a', 'o'] },
  ])('$name', async ({ mic, output, expected }) => {
    const prefs = preferences(mic, output);
    await refreshAudioDevices(
      source([[device('audioinput', 'a', 'Mic'), device('audiooutput', 'o', 'Out')]]),
      prefs,
      () => undefined,
    );
    expect([prefs.micDeviceId, prefs.outputDeviceId]).toEqual(expected);
  });

  it('reports an enumeration failure and still clears the pending hint', async () => {
    const broken = {
      enumerateDevices: async () => Promise.reject(new Error('no')),
      getUserMedia: vi.fn(),
    } as unknown as DeviceSource;
    const pending: boolean[] = [];
    await expect(refreshAudioDevices(broken, preferences(), (value) => pending.push(value))).rejects.toThrow();
    expect(pending).toEqual([false]);
  });
});

describe('microphone level meter', () => {
  it('averages the bins times 2.5, capped at 100', () => {
    expect(levelFromBins(new Uint8Array([10, 30]))).toBe(50);
    expect(levelFromBins(new Uint8Array([255, 255]))).toBe(100);
    expect(levelFromBins(new Uint8Array([]))).toBe(0);
  });

  it.each([
    [0, 0, '#3f4147'],
    [0, 0.1, '#4b8eff'],
    [11, 56, '#4b8eff'],
    [12, 61, '#8fb7ff'],
    [16, 81, '#8fb7ff'],
    [17, 86, '#d5e4ff'],
    [19, 95, '#3f4147'],
    [19, 96, '#d5e4ff'],
  ])('bar %i at level %f is %s', (index, level, colour) => {
    expect(barColour(index, level)).toBe(colour);
  });

  it('scales the ring from a quarter upwards', () => {
    expect(ringScale(0)).toBe(0.25);
    expect(ringScale(75)).toBe(0.75);
  });
});
