import { TitleBar } from './TitleBar';

export function ClientRoot() {
  return (
    <div className="app">
      <TitleBar />
      <main className="app__stage" />
    </div>
  );
}
