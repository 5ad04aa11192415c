// The voice link badge, drawn like the hub's latency bars beside it; an offline badge shows all
// four bars as offline.
import '../../realtime/latency/LatencyIndicator.css';
import type { LinkBadge } from './linkQuality';

const HEIGHTS = [5, 8, 11, 14];
const TONE = { online: 'live', neutral: 'neutral', offline: 'offline' } as const;

export function LinkBadgeBars({ badge, testId }: { badge: LinkBadge; testId?: string }) {
  const lit = badge.variant === 'offline' ? 4 : badge.bars;
  return (
    <span
      className={`latency latency--${TONE[badge.variant]}`}
      role="img"
      aria-label={badge.tooltip}
      title={badge.tooltip}
      data-testid={testId}
      data-lit-bars={badge.bars}
    >
      {HEIGHTS.map((height, index) => (
        <span
          key={height}
          className={index < lit ? 'latency__bar latency__bar--lit' : 'latency__bar'}
          style={{ height }}
        />
      ))}
    </span>
  );
}
