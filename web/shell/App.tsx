// Placeholder root until the sign-in screens land.
export function App() {
  return <div className="bv-app">Velmo</div>;
}
