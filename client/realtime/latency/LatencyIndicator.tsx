// Four signal bars beside the user's status, with the measured latency as tooltip.
import { useRealtimeStore } from '../realtimeStore';
import { LATENCY_BAR_HEIGHTS_PX, latencyIndicator } from './latencyIndicator';
import './LatencyIndicator.css';

export function LatencyIndicator() {
  const status = useRealtimeStore((state) => state.status);
  const latencyMs = useRealtimeStore((state) => state.latencyMs);
  const view = latencyIndicator(status, latencyMs);
  return (
    <span
      className={`latency latency--${view.tone}`}
      role="img"
      aria-label={view.tooltip}
      title={view.tooltip}
      data-lit-bars={view.litBars}
    >
      {LATENCY_BAR_HEIGHTS_PX.map((height, index) => (
        <span
          key={height}
          className={index < view.litBars ? 'latency__bar latency__bar--lit' : 'latency__bar'}
          style={{ height }}
        />
      ))}
    </span>
  );
}
