// The microphone test's level: a ring scaled by the level with the percentage in it, and 20 bars.
import { useEffect, useState } from 'react';
import { barColour, METER_BAR_COUNT, ringScale } from '../../../voice/devices/levelMeter';
import { startMicLevelMeter } from '../../../voice/devices/micLevelMeter';

export function MicLevelMeter({ active, deviceId }: { active: boolean; deviceId: string | null }) {
  const [level, setLevel] = useState(0);
  useEffect(() => {
    if (!active) return undefined;
    let stop: (() => void) | null = null;
    let cancelled = false;
    void startMicLevelMeter(deviceId, setLevel).then((stopMeter) => {
      if (cancelled) stopMeter();
      else stop = stopMeter;
    });
    return () => {
      cancelled = true;
      stop?.();
      setLevel(0);
    };
  }, [active, deviceId]);

  const rounded = Math.round(level);
  return (
    <div className="mic-meter" data-testid="mic-level-meter" data-level={rounded}>
      <span className="mic-meter__ring">
        <span className="mic-meter__fill" style={{ transform: `scale(${ringScale(level)})` }} />
        <span className="mic-meter__value">{rounded}%</span>
      </span>
      <span className="mic-meter__bars" aria-hidden="true">
        {Array.from({ length: METER_BAR_COUNT }, (_, index) => {
          const colour = barColour(index, level);
          const lit = level > index * 5;
          return (
            <span
              key={index}
              className={lit ? 'mic-meter__bar mic-meter__bar--lit' : 'mic-meter__bar'}
              style={{ backgroundColor: colour }}
            />
          );
        })}
      </span>
    </div>
  );
}
